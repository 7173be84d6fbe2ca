#pragma once

#include <xcb/xcb.h>

#include <bitset>
#include <cstdint>
#include <vector>

namespace tarvex::x11 {

// Where the down state of each Windows virtual-key code is read: keycodes in the
// keymap bitmap and pointer buttons. A code can have several (both Ctrl keys for 17).
struct KeyTable {
    struct KeyBit {
        std::uint16_t vk;
        std::uint8_t keycode;
    };
    struct ButtonBit {
        std::uint16_t vk;
        std::uint8_t button;
    };
    std::vector<KeyBit> keys;
    std::vector<ButtonBit> buttons;
    // The keycodes and buttons above, for telling at once whether one matters.
    std::bitset<256> keycodes;
    std::uint64_t button_mask = 0;
};

// Built from the server's keyboard mapping for a US layout: keysyms first, the XKB key
// names for F13-F24, which common keymaps give other keysyms or none at all.
KeyTable build_key_table(xcb_connection_t* connection);

}  // namespace tarvex::x11
