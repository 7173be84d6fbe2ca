#pragma once

#include <cstdint>
#include <string_view>

#include "common/json_document.h"
#include "platform/system.h"

namespace tarvex {

enum class WindowVisibility { absent, visible, hidden, unknown };

// Sends application events to pages. Callable from any thread; the host delivers on
// its event-loop thread and never makes the caller wait. A failed send is ignored.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;
    virtual void emit_all(std::string_view event, const Json& payload) = 0;
};

// Window operations the background threads make on the overlay and arcade windows.
// Callable from any thread: the host posts them to its event-loop thread and returns.
class WindowOps {
  public:
    virtual ~WindowOps() = default;
    // Topmost, at (x, y), size unchanged, without activating it.
    virtual void place_topmost(WindowHandle window, std::int32_t x, std::int32_t y) = 0;
    virtual void show_no_activate(WindowHandle window) = 0;
    virtual void hide(WindowHandle window) = 0;
    // Keep the window out of screen captures (recorded only where the platform can't).
    virtual void set_capture_excluded(WindowHandle window, bool excluded) = 0;
    // Show only the pixels the window's page draws, and none of its transparent ones:
    // where nothing blends the window with what is behind it, those show black.
    virtual void set_cut_to_drawing(WindowHandle window, bool cut) = 0;
    // Whether the window with this label exists and is shown.
    virtual WindowVisibility visibility(std::string_view label) = 0;
};

}  // namespace tarvex
