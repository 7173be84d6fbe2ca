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
            (down ? latched_ : released_).keymap[raw.detail >> 3] |= bit;
            return true;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            if (raw.detail > 63 || !(table.button_mask & (std::uint64_t{1} << raw.detail)))
                return false;
            const std::uint64_t bit = std::uint64_t{1} << raw.detail;
            down_.buttons = down ? (down_.buttons | bit) : (down_.buttons & ~bit);
            (down ? latched_ : released_).buttons |= bit;
            return true;
        }
        default:
            return false;
    }
}

RawKeys KeyTracker::take() {
    // A key read as down and released since reads as up now; a press made after that
    // release waits for the next take.
    RawKeys seen;
    RawKeys held_back;
    pending_ = false;
    for (std::size_t i = 0; i < seen.keymap.size(); ++i) {
        const auto up_first = static_cast<std::uint8_t>(reported_.keymap[i] & released_.keymap[i]);
        seen.keymap[i] =
            static_cast<std::uint8_t>((down_.keymap[i] | latched_.keymap[i]) & ~up_first);
        held_back.keymap[i] = static_cast<std::uint8_t>(latched_.keymap[i] & up_first);
        pending_ = pending_ || held_back.keymap[i] != 0;
    }
    const std::uint64_t up_first = reported_.buttons & released_.buttons;
    seen.buttons = (down_.buttons | latched_.buttons) & ~up_first;
    held_back.buttons = latched_.buttons & up_first;
    pending_ = pending_ || held_back.buttons != 0;
    latched_ = held_back;
    released_ = RawKeys{};
    reported_ = seen;
    return seen;
}

}  // namespace tarvex::x11
