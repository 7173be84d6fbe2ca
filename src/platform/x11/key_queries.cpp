#include "platform/x11/key_queries.h"

#include <xcb/xinput.h>

#include <algorithm>

namespace tarvex::x11 {

RawKeys query_raw_keys(Connection& c) {
    RawKeys raw;
    const xcb_query_keymap_cookie_t keymap_cookie = xcb_query_keymap(c.get());
    const std::optional<std::uint16_t> device = c.master_pointer();
    xcb_input_xi_query_pointer_cookie_t xi_cookie{};
    xcb_query_pointer_cookie_t core_cookie{};
    if (device) {
        xi_cookie = xcb_input_xi_query_pointer(c.get(), c.root(), *device);
    } else {
        core_cookie = xcb_query_pointer(c.get(), c.root());
    }

    if (Reply<xcb_query_keymap_reply_t> keymap{
            xcb_query_keymap_reply(c.get(), keymap_cookie, nullptr)}) {
        std::copy(std::begin(keymap->keys), std::end(keymap->keys), raw.keymap.begin());
    }
    // Bit n of the XInput mask is button n; the core mask has buttons 1-5 from bit 8.
    if (device) {
        if (Reply<xcb_input_xi_query_pointer_reply_t> pointer{
                xcb_input_xi_query_pointer_reply(c.get(), xi_cookie, nullptr)}) {
            const std::uint32_t* mask = xcb_input_xi_query_pointer_buttons(pointer.get());
            const int words = xcb_input_xi_query_pointer_buttons_length(pointer.get());
            for (int i = 0; i < words && i < 2; ++i) {
                raw.buttons |= std::uint64_t{mask[i]} << (32 * i);
            }
        }
    } else if (Reply<xcb_query_pointer_reply_t> pointer{
                   xcb_query_pointer_reply(c.get(), core_cookie, nullptr)}) {
        raw.buttons = std::uint64_t{(pointer->mask >> 8) & 0x1Fu} << 1;
    }
    return raw;
}

void to_keyboard_state(const KeyTable& table, const RawKeys& raw, KeyboardState& state) {
    state.down.reset();
    for (const KeyTable::KeyBit& bit : table.keys) {
        if (raw.keymap[bit.keycode >> 3] & (1u << (bit.keycode & 7)))
            state.down.set(bit.vk);
    }
    for (const KeyTable::ButtonBit& bit : table.buttons) {
        if (raw.buttons & (std::uint64_t{1} << bit.button))
            state.down.set(bit.vk);
    }
}

void read_key_state(Connection& c, KeyboardState& state) {
    const KeyTable& table = c.key_table();
    to_keyboard_state(table, query_raw_keys(c), state);
}

bool select_raw_key_events(Connection& c) {
    if (!c.has_raw_events())
        return false;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_input_xi_select_events(c.get(), c.root(), 1, &mask.head);
    return true;
}

}  // namespace tarvex::x11
