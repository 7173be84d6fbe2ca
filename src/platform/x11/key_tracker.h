#pragma once

#include <xcb/xinput.h>

#include <array>
#include <cstdint>

#include "platform/x11/key_table.h"

namespace tarvex::x11 {

// Keys and buttons in the server's terms: the keycode bitmap QueryKeymap answers and
// the pointer's buttons (bit n is button n).
struct RawKeys {
    std::array<std::uint8_t, 32> keymap{};
    std::uint64_t buttons = 0;

    bool operator==(const RawKeys&) const = default;
};

// Keys and buttons as XInput 2 raw events leave them, so that reading them costs no
// round trip. A press stays latched until the next take(), so a key that went down and
// up between two reads is still seen once. A key read as down that was released since
// reads as up once, even when it is down again: its new press is read at the following
// take, so a reader held up for a while sees each release and press in turn.
class KeyTracker {
  public:
    // Replaces what is down with the server's answer; latched presses stay.
    void resync(const RawKeys& now);
    // Applies one raw key or button event (their layouts are the same: `detail` is
    // the keycode or the button). True when it touched a key or button of the table.
    bool apply(const KeyTable& table, const xcb_input_raw_key_press_event_t& event);
    // What is down, with the presses since the last take; then forgets those presses.
    RawKeys take();
    // Whether a press is held back for the next take.
    bool pending() const { return pending_; }

  private:
    RawKeys down_;
    RawKeys latched_;
    // Released since the last take.
    RawKeys released_;
    // What the last take returned.
    RawKeys reported_;
    bool pending_ = false;
};

}  // namespace tarvex::x11
