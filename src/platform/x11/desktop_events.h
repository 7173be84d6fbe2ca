#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace tarvex::x11 {
class Connection;
}

namespace tarvex::x11 {

// Which events tell the overlay watcher that what it probes has changed: the active
// window and the window list (root properties), the active window's state, frame
// extents, geometry and wish to bypass the compositing manager, its frame's geometry,
// the monitors (RandR or the root's size), the pointer's image and the compositing
// manager's selection (XFixes).
class DesktopTracker {
  public:
    // Asks for the root window's events.
    void select(Connection& connection);
    // Follows a newly active window instead of the one before.
    void follow(Connection& connection, xcb_window_t window);
    // Whether an event is one of those changes.
    bool apply(Connection& connection, const xcb_generic_event_t& event);

  private:
    void watch_window(Connection& connection, xcb_window_t window, std::uint32_t mask);

    xcb_window_t client_ = XCB_NONE;
    // The window manager's frame around the client (the root's child holding it); the
    // client itself when it has none.
    xcb_window_t frame_ = XCB_NONE;
};

}  // namespace tarvex::x11
