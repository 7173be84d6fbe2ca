#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/system.h"

namespace tarvex::x11 {

class Connection;

// The system queries on an X11 desktop with an EWMH window manager. One object serves
// every thread: each calling thread gets its own connection, reopened after a failure.
class X11System final : public System {
  public:
    // An empty display name means $DISPLAY; the session kind is the environment's
    // unless given.
    explicit X11System(std::string display = {},
                       std::optional<DesktopSession> session = std::nullopt);

    WindowHandle foreground_window() override;
    DesktopSession desktop_session() override;
    bool overlay_shows_on_top() override;
    bool compositing_manager_running() override;
    bool window_bypasses_compositing(WindowHandle window) override;
    bool window_shapes_supported() override;
    std::uint32_t window_process_id(WindowHandle window) override;
    bool window_minimised(WindowHandle window) override;
    std::optional<ScreenRect> client_rect_on_screen(WindowHandle window) override;
    std::optional<ScreenRect> window_rect(WindowHandle window) override;
    std::vector<std::optional<MonitorInfo>> monitors() override;
    std::optional<std::string> process_image_path(std::uint32_t pid) override;
    std::vector<TopLevelWindow> top_level_windows() override;
    std::uint32_t current_process_id() override;
    bool process_elevated() override;
    std::optional<bool> cursor_showing() override;
    void read_keys(KeyboardState& state) override;
    std::unique_ptr<ChangeWaiter> watch(SystemChange kind) override;

  private:
    Connection* connection();

    std::uint64_t id_;
    std::string display_;
    DesktopSession session_;
    // Known once a window manager answered: 1 on top, 0 not.
    std::atomic<int> overlay_on_top_{-1};
};

}  // namespace tarvex::x11
