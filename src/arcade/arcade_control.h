#pragma once

#include "platform/system.h"

namespace tarvex {

// The arcade window's operations as the hotkey poller uses them.
class ArcadeControl {
  public:
    virtual ~ArcadeControl() = default;
    // Opens the arcade over `foreground`, the window to give focus back to on close.
    virtual void open_arcade_window(WindowHandle foreground) = 0;
    virtual void close_arcade_window() = 0;
    // The arcade window's native handle, 0 while it does not exist.
    virtual WindowHandle arcade_window_handle() = 0;
};

}  // namespace tarvex
