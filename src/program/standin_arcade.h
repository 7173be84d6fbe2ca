#pragma once

#include "arcade/arcade_control.h"

namespace tarvex {

// The arcade hotkey's target until the arcade window is wired in: nothing opens.
class StandInArcade final : public ArcadeControl {
  public:
    void open_arcade_window(WindowHandle) override {}
    void close_arcade_window() override {}
    WindowHandle arcade_window_handle() override { return 0; }
};

}  // namespace tarvex
