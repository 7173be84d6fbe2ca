#pragma once

#include "platform/system.h"
#include "platform/x11/connection.h"
#include "platform/x11/key_tracker.h"

namespace tarvex::x11 {

// Every key and button from one keymap query and one pointer query, sent together so
// they cost one round trip. What cannot be read counts as up.
RawKeys query_raw_keys(Connection& connection);

// The virtual-key codes down in `raw`.
void to_keyboard_state(const KeyTable& table, const RawKeys& raw, KeyboardState& state);

// Both of the above.
void read_key_state(Connection& connection, KeyboardState& state);

// Asks for XInput 2 raw key and button events on the root window: every press and
// release of the master devices, wherever the focus is and whoever grabbed the
// keyboard, without taking anything from anyone. False when the server lacks XInput
// 2.1, whose raw events ignore grabs.
bool select_raw_key_events(Connection& connection);

}  // namespace tarvex::x11
