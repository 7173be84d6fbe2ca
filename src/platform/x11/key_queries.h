#pragma once

#include "platform/system.h"
#include "platform/x11/connection.h"

namespace tarvex::x11 {

// Every mapped key and button from one keymap query and one pointer query, sent
// together so they cost one round trip. What cannot be read counts as up.
void read_key_state(Connection& connection, KeyboardState& state);

}  // namespace tarvex::x11
