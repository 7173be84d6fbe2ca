/*
 * Stands in for System with fixed answers: elevated and monitor_list are set by tests and handed
 * back by process_elevated and monitors, and current_process_id answers 1. Every window, process,
 * cursor and keyboard query answers zero, false or nothing.
 */
#pragma once

#include "platform/system.h"

namespace tarvex::testing {

// Answers the queries the shell's commands make; everything else is empty.
class FakeSystem : public System {
  public:
    bool elevated = false;
    std::vector<std::optional<MonitorInfo>> monitor_list;

    WindowHandle foreground_window() override { return 0; }
    std::uint32_t window_process_id(WindowHandle) override { return 0; }
    bool window_minimised(WindowHandle) override { return false; }
    std::optional<ScreenRect> client_rect_on_screen(WindowHandle) override { return std::nullopt; }
    std::optional<ScreenRect> window_rect(WindowHandle) override { return std::nullopt; }
    // Returns monitor_list as it stands at each call, so a test may change it between calls.
    std::vector<std::optional<MonitorInfo>> monitors() override { return monitor_list; }
    std::optional<std::string> process_image_path(std::uint32_t) override { return std::nullopt; }
    std::vector<TopLevelWindow> top_level_windows() override { return {}; }
    std::uint32_t current_process_id() override { return 1; }
    bool process_elevated() override { return elevated; }
    std::optional<bool> cursor_showing() override { return std::nullopt; }
    void read_keys(KeyboardState&) override {}
};

}  // namespace tarvex::testing
