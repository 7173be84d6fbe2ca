#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <optional>
#include <string_view>
#include <utility>

#include "arcade/arcade_control.h"
#include "platform/app_host.h"
#include "platform/system.h"

namespace tarvex {

inline constexpr std::string_view kArcadeLabel = "arcade";
inline constexpr std::string_view kArcadeOpenEvent = "tarvex://arcade-open";
inline constexpr int kArcadeWindowSize = 720;  // logical pixels, both sides

// The arcade window as it is built when none exists (hidden; the open shows it).
WindowSpec arcade_window_spec();

// The top-left corner that centres a window of `size` on `monitor`.
std::pair<std::int32_t, std::int32_t> centred_on(const ScreenRect& monitor, PixelSize size);

// Where the arcade opens: the monitor nearest to the window it opens over, else the
// first primary monitor; nothing when neither is known.
std::optional<ScreenRect> arcade_monitor(System& system, WindowHandle previous);

// The arcade: a window built on demand over the window in front, and closed with that
// window given the focus again. Opens and closes may be asked for from any thread; each
// runs whole on the event-loop thread, in the order asked, so a fast second press of
// the arcade key or an open racing a close never leaves two windows or a stale handle.
class ArcadeWindow final : public ArcadeControl {
  public:
    ArcadeWindow(AppHost& host, System& system) : host_(host), system_(system) {}

    // ArcadeControl: the hotkey poller's fire-and-forget forms.
    void open_arcade_window(WindowHandle previous) override { open(previous); }
    void close_arcade_window() override { close(); }
    // Any thread.
    WindowHandle arcade_window_handle() override { return handle_.load(); }

    // Opens over `previous` (0 for none), the window to give the focus back to on close.
    // Ready once done: the host's error when the window could not be built.
    std::future<HostStatus> open(WindowHandle previous);
    // Ready once closed and the previous window refocused.
    std::future<void> close();

    // Event-loop thread. A window asked to close, or another program destroyed it: the
    // arcade's closes as by close_arcade_window. Whether `label` is the arcade's.
    bool close_requested(std::string_view label);

    // Event-loop thread: the window the next close gives the focus to, 0 for none.
    WindowHandle previous_foreground() const { return previous_; }

  private:
    HostStatus open_now(WindowHandle previous);
    void close_now();

    AppHost& host_;
    System& system_;
    // Written on the event-loop thread; read by the poller to recognise the arcade in front.
    std::atomic<WindowHandle> handle_{0};
    WindowHandle previous_ = 0;
};

}  // namespace tarvex
