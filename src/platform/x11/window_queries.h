#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/x11/connection.h"

namespace tarvex::x11 {

// Queries about top-level windows. A window that vanished between two calls is an
// ordinary case: its requests fail and each query gives its empty answer.
WindowHandle active_window(Connection& connection);
std::uint32_t window_pid(Connection& connection, xcb_window_t window);
bool window_iconic(Connection& connection, xcb_window_t window);
std::optional<ScreenRect> client_rect(Connection& connection, xcb_window_t window);
// The client rectangle grown by the frame the window manager draws around it.
std::optional<ScreenRect> frame_rect(Connection& connection, xcb_window_t window);
// The name the window manager gives itself (on its EWMH check window), nullopt while
// none runs.
std::optional<std::string> window_manager_name(Connection& connection);
// The managed windows, topmost first.
std::vector<TopLevelWindow> managed_windows(Connection& connection);

}  // namespace tarvex::x11
