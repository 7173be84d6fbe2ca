#pragma once

#include <xcb/xcb.h>

namespace tarvex::x11 {

class Connection;

// Whether a compositing manager holds the screen's selection, as one does while it runs.
bool compositing_manager_running(Connection& c);

// Whether a window asks the compositing manager to stop blending while it shows: EWMH's
// _NET_WM_BYPASS_COMPOSITOR set to 1 (SDL sets it on every window by default), or
// KDE's older _KDE_NET_WM_BLOCK_COMPOSITING.
bool window_bypasses_compositing(Connection& c, xcb_window_t window);

}  // namespace tarvex::x11
