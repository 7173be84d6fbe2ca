#include "arcade/arcade_window.h"

#include <memory>

#include "overlay/monitors.h"

namespace tarvex {

WindowSpec arcade_window_spec() {
    return WindowSpec{
        .label = std::string(kArcadeLabel),
        .page = "index.html?arcade=1",
        .title = "Tarvex Arcade",
        .transparent = true,
        .decorations = false,
        .always_on_top = true,
        .skip_taskbar = true,
        .shadow = false,
        .resizable = false,
        .visible = false,
        .focused = true,
    };
}

std::pair<std::int32_t, std::int32_t> centred_on(const ScreenRect& monitor, PixelSize size) {
    // Wide enough that no monitor layout overflows; each half truncates toward zero.
    const auto centre = [](std::int64_t low, std::int64_t high, std::int64_t extent) {
        return static_cast<std::int32_t>(low + (high - low) / 2 - extent / 2);
    };
    return {centre(monitor.left, monitor.right, size.width),
            centre(monitor.top, monitor.bottom, size.height)};
}

std::optional<ScreenRect> arcade_monitor(System& system, WindowHandle previous) {
    if (std::optional<ScreenRect> nearest = monitor_rect_of_window(system, previous))
        return nearest;
    for (const MonitorEntry& monitor : enumerate_monitors(system)) {
        if (monitor.primary)
            return monitor.rect;
    }
    return std::nullopt;
}

std::future<HostStatus> ArcadeWindow::open(WindowHandle previous) {
    auto opened = std::make_shared<std::promise<HostStatus>>();
    std::future<HostStatus> outcome = opened->get_future();
    host_.post([this, previous, opened] { opened->set_value(open_now(previous)); });
    return outcome;
}

std::future<void> ArcadeWindow::close() {
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> outcome = closed->get_future();
    host_.post([this, closed] {
        close_now();
        closed->set_value();
    });
    return outcome;
}

bool ArcadeWindow::close_requested(std::string_view label) {
    if (label != kArcadeLabel)
        return false;
    // After the host's handler has returned: the close destroys the window.
    close();
    return true;
}

HostStatus ArcadeWindow::open_now(WindowHandle previous) {
    // An open window is reused as it is, page and all.
    if (!host_.has_window(kArcadeLabel)) {
        if (HostStatus error = host_.create_window(arcade_window_spec()))
            return error;
        const auto handle = host_.native_handle(kArcadeLabel);
        if (const auto* window = std::get_if<WindowHandle>(&handle))
            handle_.store(*window);
    }
    previous_ = previous;

    // Each step that fails is skipped; the window opens as well as it can.
    host_.set_inner_size(kArcadeLabel, kArcadeWindowSize, kArcadeWindowSize);
    const std::optional<ScreenRect> monitor = arcade_monitor(system_, previous);
    const auto size = host_.outer_physical_size(kArcadeLabel);
    if (const auto* outer = std::get_if<PixelSize>(&size); outer && monitor) {
        const auto [x, y] = centred_on(*monitor, *outer);
        host_.move_window(kArcadeLabel, x, y);
    }
    host_.set_always_on_top(kArcadeLabel, true);
    // Where the window in front is fullscreen, sway shows over it only a dialog of its own.
    host_.set_owner(kArcadeLabel, previous);
    host_.show_window(kArcadeLabel);
    host_.focus_window(kArcadeLabel);
    host_.emit_to(kArcadeLabel, kArcadeOpenEvent, Json(nullptr));
    return std::nullopt;
}

void ArcadeWindow::close_now() {
    if (host_.has_window(kArcadeLabel)) {
        host_.hide_window(kArcadeLabel);
        host_.destroy_window(kArcadeLabel);
    }
    handle_.store(0);
    if (const WindowHandle previous = std::exchange(previous_, 0); previous != 0)
        host_.activate_window(previous);
}

}  // namespace tarvex
