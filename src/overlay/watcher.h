#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "overlay/overlay_state.h"
#include "platform/host.h"
#include "platform/system.h"

namespace tarvex {

// Keeps the overlay window over the program in front: every tick it decides whether
// the overlay may show and why not, where it stands, and reports what changed.
class OverlayWatcher {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{100};

    // Reads this process's id and elevation once: construct on the watcher's thread.
    OverlayWatcher(Overlay& overlay, System& system, WindowOps& windows, EventSink& events,
                   Clock::time_point start);

    // One pass; `now` is the caller's clock so timing rules can be tested without
    // sleeping. The clocks of the pass grow by exactly one period whatever `now` says.
    void tick(Clock::time_point now);

  private:
    Overlay& overlay_;
    System& system_;
    WindowOps& windows_;
    EventSink& events_;

    std::uint32_t own_pid_;
    bool elevated_;
    std::optional<bool> applied_capture_excluded_;
    bool shown_ = false;
    std::int32_t last_x_ = std::numeric_limits<std::int32_t>::min();
    std::int32_t last_y_ = std::numeric_limits<std::int32_t>::min();
    Clock::time_point last_placement_;
    std::chrono::milliseconds cursor_clock_{0};
    std::chrono::milliseconds in_game_clock_{0};
    bool in_game_reported_ = false;
};

// Sends the status to the main window as "tarvex://overlay-status".
void emit_overlay_status(EventSink& events, const OverlayStatus& status);

// The thread body: sleeps one period, then ticks, for the life of the process.
[[noreturn]] void run_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows,
                                      EventSink& events);

// Starts the watcher on the detached thread "overlay-watcher". Everything passed must
// live as long as the process. Returns false when the thread cannot start.
bool start_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows, EventSink& events);

}  // namespace tarvex
