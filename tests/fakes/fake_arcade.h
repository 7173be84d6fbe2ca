/*
 * Stands in for the arcade control in tests: it records each open and close request as a text line
 * and reports a window handle the test sets.
 */
#pragma once

#include <string>
#include <vector>

#include "arcade/arcade_control.h"

namespace tarvex::testing {

class FakeArcade : public ArcadeControl {
  public:
    // What arcade_window_handle() returns; 0 unless the test sets it.
    WindowHandle handle = 0;
    std::vector<std::string> calls;  // "open <foreground>", "close"

    void open_arcade_window(WindowHandle foreground) override {
        calls.push_back("open " + std::to_string(foreground));
    }
    void close_arcade_window() override { calls.push_back("close"); }
    WindowHandle arcade_window_handle() override { return handle; }
};

}  // namespace tarvex::testing
