#include "platform/x11/key_tracker.h"

namespace tarvex::x11 {

void KeyTracker::resync(const RawKeys& now) {
    down_ = now;
}

bool KeyTracker::apply(const KeyTable& table, const xcb_input_raw_key_press_event_t& raw) {
    const bool down =
        raw.event_type == XCB_INPUT_RAW_KEY_PRESS || raw.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
    switch (raw.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            if (raw.detail > 255 || !table.keycodes.test(raw.detail))
                return false;
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << (raw.detail & 7));
            std::uint8_t& byte = down_.keymap[raw.detail >> 3];
            byte = static_cast<std::uint8_t>(down ? (byte | bit) : (byte & ~bit));
            if (down)
                latched_.keymap[raw.detail >> 3] |= bit;
            return true;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            if (raw.detail > 63 || !(table.button_mask & (std::uint64_t{1} << raw.detail)))
                return false;
            const std::uint64_t bit = std::uint64_t{1} << raw.detail;
            down_.buttons = down ? (down_.buttons | bit) : (down_.buttons & ~bit);
            if (down)
                latched_.buttons |= bit;
            return true;
        }
        default:
            return false;
    }
}

RawKeys KeyTracker::take() {
    RawKeys seen = down_;
    for (std::size_t i = 0; i < seen.keymap.size(); ++i)
        seen.keymap[i] |= latched_.keymap[i];
    seen.buttons |= latched_.buttons;
    latched_ = RawKeys{};
    return seen;
}

}  // namespace tarvex::x11
