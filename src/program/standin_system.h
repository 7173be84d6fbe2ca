#pragma once

#include <unistd.h>

#include "platform/system.h"

namespace tarvex {

// Answers for the system queries until the X11 implementation is wired in: no windows,
// no monitors, elevated when running as root.
class StandInSystem final : public System {
  public:
    WindowHandle foreground_window() override { return 0; }
    std::uint32_t window_process_id(WindowHandle) override { return 0; }
    bool window_minimised(WindowHandle) override { return false; }
    std::optional<ScreenRect> client_rect_on_screen(WindowHandle) override { return std::nullopt; }
    std::optional<ScreenRect> window_rect(WindowHandle) override { return std::nullopt; }
    std::vector<std::optional<MonitorInfo>> monitors() override { return {}; }
    std::optional<std::string> process_image_path(std::uint32_t) override { return std::nullopt; }
    std::vector<TopLevelWindow> top_level_windows() override { return {}; }
    std::uint32_t current_process_id() override { return static_cast<std::uint32_t>(::getpid()); }
    bool process_elevated() override { return ::geteuid() == 0; }
    std::optional<bool> cursor_showing() override { return std::nullopt; }
    void read_keys(KeyboardState&) override {}
};

}  // namespace tarvex
