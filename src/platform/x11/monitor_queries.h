#pragma once

#include <optional>
#include <vector>

#include "platform/system.h"
#include "platform/x11/connection.h"

namespace tarvex::x11 {

// The RandR monitors (the whole screen as one primary monitor when the server has no
// monitor list); empty when the query fails.
std::vector<std::optional<MonitorInfo>> randr_monitors(Connection& connection);

}  // namespace tarvex::x11
