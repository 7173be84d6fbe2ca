#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "overlay/foreground.h"
#include "overlay/monitors.h"
#include "overlay/overlay_state.h"
#include "platform/host.h"
#include "platform/system.h"

namespace tarvex {

// What the watcher's thread must know to sleep between ticks.
struct WatcherTimers {
    using Clock = std::chrono::steady_clock;
    // A clock counts every period (the pointer is showing), or the watcher has not yet
    // seen the overlay window: tick every period.
    bool every_period = true;
    // When the placement of the shown overlay is due to be refreshed.
    std::optional<Clock::time_point> placement_refresh;
    // How much visible play the in-game clock still has to count before the report.
    std::optional<std::chrono::milliseconds> in_game_left;

    bool operator==(const WatcherTimers&) const = default;
};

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
    // sleeping. The clocks of the pass grow by exactly one period whatever `now` says;
    // a pass made for a change between two periods (`new_period` false) moves none.
    // When the system reported no change since the last pass (`desktop_changed`
    // false), the pass decides on what that one read, and asks the system nothing.
    void tick(Clock::time_point now, bool new_period = true, bool desktop_changed = true);

    // Counts periods the thread slept through at rest as the skipped ticks would have:
    // the clocks that grew at the last tick grow by as many periods.
    void count_idle_periods(int periods);

    WatcherTimers timers() const;

  private:
    // What a pass reads from the system. The pointer and the overlay's own size are
    // read when a pass first needs them.
    struct DesktopView {
        ForegroundInfo fg;
        std::vector<MonitorEntry> monitors;
        std::optional<ScreenRect> fg_monitor;
        bool cursor_read = false;
        std::optional<bool> cursor_showing;
        bool own_rect_read = false;
        std::optional<ScreenRect> own_rect;
    };
    DesktopView look_at_desktop();

    Overlay& overlay_;
    System& system_;
    WindowOps& windows_;
    EventSink& events_;
    std::optional<DesktopView> view_;

    std::uint32_t own_pid_;
    bool elevated_;
    std::optional<bool> applied_capture_excluded_;
    // The window is made, and first shown, whole.
    bool cut_to_drawing_ = false;
    bool shown_ = false;
    std::int32_t last_x_ = std::numeric_limits<std::int32_t>::min();
    std::int32_t last_y_ = std::numeric_limits<std::int32_t>::min();
    Clock::time_point last_placement_;
    std::chrono::milliseconds cursor_clock_{0};
    std::chrono::milliseconds in_game_clock_{0};
    bool in_game_reported_ = false;

    // Which clocks grew at the last full tick (none before the first).
    bool ticked_ = false;
    bool cursor_counting_ = false;
    bool in_game_counting_ = false;
};

// Paces the watcher's thread: a tick every period while a clock counts each one;
// otherwise a tick when something changes or one of the watcher's timers is due, with
// the periods slept through still counted.
class WatcherPace {
  public:
    using Clock = OverlayWatcher::Clock;

    explicit WatcherPace(Clock::time_point start) : period_start_(start) {}

    // The latest end of the wait before the next tick; nothing: only a change ends it.
    std::optional<Clock::time_point> deadline(const WatcherTimers& timers) const;
    // Ticks at `now`, after a wait planned from `timers` that a change (of the desktop
    // or of the overlay state) ended or not. A tick between two periods moves no clock;
    // after a rest, the periods slept through are counted, and a change is first
    // counted at the next period, as a tick every period would have seen it.
    void tick(OverlayWatcher& watcher, const WatcherTimers& timers, Clock::time_point now,
              bool desktop_changed);

  private:
    Clock::time_point period_start_;
};

// Sends the status to the main window as "tarvex://overlay-status".
void emit_overlay_status(EventSink& events, const OverlayStatus& status);

// The thread body, for the life of the process: ticks as the pace says, sleeping until
// the desktop or the overlay state changes or a timer is due; where the system cannot
// report changes, every period.
[[noreturn]] void run_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows,
                                      EventSink& events);

// Starts the watcher on the detached thread "overlay-watcher". Everything passed must
// live as long as the process. Returns false when the thread cannot start.
bool start_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows, EventSink& events);

}  // namespace tarvex
