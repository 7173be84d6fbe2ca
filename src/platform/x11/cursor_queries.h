#pragma once

#include <optional>

#include "platform/x11/connection.h"

namespace tarvex::x11 {

// Whether the pointer shows: its current image has a pixel that is not fully
// transparent (games hide it with a blank cursor). Nothing when it cannot be read.
std::optional<bool> pointer_visible(Connection& connection);

}  // namespace tarvex::x11
