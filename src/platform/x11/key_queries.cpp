#include "platform/x11/key_queries.h"

#include <xcb/xinput.h>

namespace tarvex::x11 {

void read_key_state(Connection& c, KeyboardState& state) {
    state.down.reset();
    const KeyTable& table = c.key_table();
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
        for (const KeyTable::KeyBit& bit : table.keys) {
            if (keymap->keys[bit.keycode >> 3] & (1u << (bit.keycode & 7)))
                state.down.set(bit.vk);
        }
    }

    // Bit n of the XInput mask is button n; the core mask has buttons 1-5 from bit 8.
    std::uint64_t buttons = 0;
    if (device) {
        if (Reply<xcb_input_xi_query_pointer_reply_t> pointer{
                xcb_input_xi_query_pointer_reply(c.get(), xi_cookie, nullptr)}) {
            const std::uint32_t* mask = xcb_input_xi_query_pointer_buttons(pointer.get());
            const int words = xcb_input_xi_query_pointer_buttons_length(pointer.get());
            for (int i = 0; i < words && i < 2; ++i) {
                buttons |= std::uint64_t{mask[i]} << (32 * i);
            }
        }
    } else if (Reply<xcb_query_pointer_reply_t> pointer{
                   xcb_query_pointer_reply(c.get(), core_cookie, nullptr)}) {
        buttons = std::uint64_t{(pointer->mask >> 8) & 0x1Fu} << 1;
    }
    for (const KeyTable::ButtonBit& bit : table.buttons) {
        if (buttons & (std::uint64_t{1} << bit.button))
            state.down.set(bit.vk);
    }
}

}  // namespace tarvex::x11
