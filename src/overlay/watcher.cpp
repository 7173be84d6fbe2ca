#include "overlay/watcher.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "common/threads.h"
#include "overlay/foreground.h"
#include "overlay/monitors.h"

namespace tarvex {
namespace {

constexpr std::chrono::milliseconds kCursorHideAfter{200};
constexpr std::chrono::milliseconds kInGameAfter{30000};
constexpr std::chrono::seconds kPlacementRefresh{1};
// Half of the 512 x 512 window setup creates, for when its size cannot be read.
constexpr std::int32_t kFallbackHalfSize = 256;

bool is_ascii_upper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}

// Program lists fold only A-Z: every other byte must match as it is.
bool equal_ascii_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return is_ascii_upper(u) ? static_cast<unsigned char>(u - 'A' + 'a') : u;
        };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

bool on_list(const std::string& exe, const std::vector<std::string>& list) {
    if (exe.empty())
        return false;
    for (const std::string& entry : list) {
        if (equal_ascii_folded(exe, entry))
            return true;
    }
    return false;
}

std::string named(const std::string& exe, std::string_view rest) {
    std::string text = exe.empty() ? std::string("The app in front") : exe;
    text += rest;
    return text;
}

// Whether the desktop blends the overlay with what is behind it. A Wayland compositor
// blends every window of XWayland. On X11 a compositing manager says it runs by holding
// a selection; KWin keeps holding it while it has stopped blending for a window that
// asked it to, so such a window in front counts as nothing blending: cut to its drawing,
// the overlay shows the same crosshair either way.
bool screen_blends(const ForegroundInfo& fg) {
    if (fg.session == DesktopSession::wayland)
        return true;
    return fg.compositing_manager && !fg.bypasses_compositing;
}

std::optional<std::string> hidden_reason(const OverlayConfig& cfg, const ForegroundInfo& fg,
                                         bool other_in_front, bool fullscreen,
                                         std::chrono::milliseconds cursor_clock) {
    if (!cfg.enabled)
        return "Overlay is turned off";
    if (!cfg.has_crosshair)
        return "No crosshair is active";
    if (!fg.overlay_on_top)
        return "This desktop can't show the crosshair above other windows";
    if (!screen_blends(fg) && !fg.shapes_supported)
        return "This desktop can't show the crosshair without a black square around it";
    // What is in front may be a native Wayland window the X server cannot show us, and
    // the overlay would sit over it taking the clicks at its centre. The rules below
    // would judge it by a name and a size it does not have. The X server tells it from
    // nothing in front (an empty workspace) no more than we can, so the words hold for
    // both.
    if (fg.session == DesktopSession::wayland && fg.hwnd == 0)
        return "No app Tarvex can see is in front";
    const bool listed = on_list(fg.exe, cfg.filter);
    if (cfg.filter_mode == "whitelist") {
        if (!listed)
            return named(fg.exe, " is not on the allowed list");
    } else if (listed) {
        return named(fg.exe, " is on the blocked list");
    }
    if (other_in_front && cfg.fullscreen_only && !fullscreen) {
        return named(fg.exe, " isn't fullscreen");
    }
    if (cursor_clock >= kCursorHideAfter)
        return "The mouse pointer is showing";
    return std::nullopt;
}

std::int32_t midpoint(std::int32_t low, std::int32_t high) {
    return static_cast<std::int32_t>(low + (std::int64_t{high} - low) / 2);
}

// Offsets come from the page unchecked; the sum must not overflow.
std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

OverlayWatcher::OverlayWatcher(Overlay& overlay, System& system, WindowOps& windows,
                               EventSink& events, Clock::time_point start)
    : overlay_(overlay),
      system_(system),
      windows_(windows),
      events_(events),
      own_pid_(system.current_process_id()),
      elevated_(is_process_elevated(system)),
      last_placement_(start) {}

OverlayWatcher::DesktopView OverlayWatcher::look_at_desktop() {
    DesktopView view;
    view.fg = probe_foreground_window(system_);
    // The monitor list and the monitor of the window in front are read once and serve
    // both the fullscreen test and the choice of monitor.
    view.monitors = enumerate_monitors(system_);
    if (view.fg.hwnd != 0) {
        if (const std::optional<ScreenRect> frame = system_.window_rect(view.fg.hwnd)) {
            view.fg_monitor = nearest_monitor_rect(*frame, view.monitors);
        }
    }
    return view;
}

void OverlayWatcher::tick(Clock::time_point now, bool new_period, bool desktop_changed) {
    const WindowHandle window = overlay_.overlay_window.load();
    if (window == 0)
        return;
    const std::chrono::milliseconds step = new_period ? kPeriod : std::chrono::milliseconds{0};

    const OverlayConfig cfg = snapshot_overlay_config(overlay_);
    if (desktop_changed || !view_)
        view_ = look_at_desktop();
    DesktopView& view = *view_;
    const ForegroundInfo& fg = view.fg;
    const std::vector<MonitorEntry>& monitors = view.monitors;
    const std::optional<ScreenRect>& fg_monitor = view.fg_monitor;
    const bool other_in_front = fg.pid != own_pid_;

    bool fullscreen = false;
    if (other_in_front && fg.valid) {
        if (const std::optional<ScreenRect>& area = fg_monitor) {
            fullscreen =
                std::int64_t{fg.right} - fg.left >= std::int64_t{area->right} - area->left &&
                std::int64_t{fg.bottom} - fg.top >= std::int64_t{area->bottom} - area->top;
        }
    }

    cursor_counting_ = false;
    if (other_in_front && cfg.hide_with_cursor) {
        if (!view.cursor_read) {
            view.cursor_showing = system_.cursor_showing();
            view.cursor_read = true;
        }
        cursor_counting_ = !view.cursor_showing || *view.cursor_showing;
    }
    if (cursor_counting_) {
        cursor_clock_ += step;
    } else {
        cursor_clock_ = std::chrono::milliseconds{0};
    }

    const std::optional<std::string> reason =
        hidden_reason(cfg, fg, other_in_front, fullscreen, cursor_clock_);
    const bool visible = !reason;

    const MonitorEntry* chosen = nullptr;
    if (!monitors.empty()) {
        if (cfg.monitor < 0) {
            if (fg_monitor) {
                for (const MonitorEntry& monitor : monitors) {
                    if (monitor.rect == *fg_monitor) {
                        chosen = &monitor;
                        break;
                    }
                }
            }
        } else if (static_cast<std::size_t>(cfg.monitor) < monitors.size()) {
            chosen = &monitors[static_cast<std::size_t>(cfg.monitor)];
        }
        if (!chosen)
            chosen = primary_monitor(monitors);
    }

    std::int32_t centre_x = 960;
    std::int32_t centre_y = 540;
    if (chosen) {
        const ScreenRect& area = chosen->rect;
        const std::int32_t fx = midpoint(fg.left, fg.right);
        const std::int32_t fy = midpoint(fg.top, fg.bottom);
        if (cfg.center == "window" && other_in_front && fg.valid && area.left <= fx &&
            fx < area.right && area.top <= fy && fy < area.bottom) {
            centre_x = fx;
            centre_y = fy;
        } else {
            centre_x = midpoint(area.left, area.right);
            centre_y = midpoint(area.top, area.bottom);
        }
    }

    const NudgeOffset nudge = read_nudge(overlay_);

    std::int64_t half_width = kFallbackHalfSize;
    std::int64_t half_height = kFallbackHalfSize;
    if (!view.own_rect_read) {
        view.own_rect = system_.window_rect(window);
        view.own_rect_read = true;
    }
    if (const std::optional<ScreenRect>& own = view.own_rect) {
        half_width = (std::int64_t{own->right} - own->left) / 2;
        half_height = (std::int64_t{own->bottom} - own->top) / 2;
    }

    const std::int32_t x = saturate(std::int64_t{centre_x} + nudge.x - half_width + cfg.offset_x);
    const std::int32_t y = saturate(std::int64_t{centre_y} + nudge.y - half_height + cfg.offset_y);

    if (applied_capture_excluded_ != cfg.hide_from_capture) {
        windows_.set_capture_excluded(window, cfg.hide_from_capture);
        applied_capture_excluded_ = cfg.hide_from_capture;
    }
    // Before the window shows, so that it never shows uncut where nothing blends it.
    if (const bool cut = !screen_blends(fg) && fg.shapes_supported; cut != cut_to_drawing_) {
        windows_.set_cut_to_drawing(window, cut);
        cut_to_drawing_ = cut;
    }

    if (visible) {
        if (x != last_x_ || y != last_y_ || !shown_ || now - last_placement_ >= kPlacementRefresh) {
            windows_.place_topmost(window, x, y);
            last_placement_ = now;
            if (!shown_)
                windows_.show_no_activate(window);
            last_x_ = x;
            last_y_ = y;
        }
        shown_ = true;
        in_game_counting_ = other_in_front && !fg.exe.empty() && !in_game_reported_;
        if (in_game_counting_) {
            in_game_clock_ += step;
            if (in_game_clock_ >= kInGameAfter) {
                events_.emit_to("main", "tarvex://in-game", Json(fg.exe));
                in_game_reported_ = true;
                in_game_counting_ = false;
            }
        }
    } else {
        in_game_counting_ = false;
        if (shown_) {
            shown_ = false;
            windows_.hide(window);
        }
    }
    ticked_ = true;

    OverlayStatus status{
        .visible = visible,
        .enabled = cfg.enabled,
        .foreground = fg.exe,
        .monitor = chosen ? chosen->index : 0,
        .hidden_reason = reason,
        .elevated = elevated_,
        .fullscreen = fullscreen,
    };
    bool changed = false;
    overlay_.status.with([&](OverlayStatus& stored) {
        if (stored == status)
            return;
        stored = status;
        changed = true;
    });
    if (changed)
        emit_overlay_status(events_, status);
}

void OverlayWatcher::count_idle_periods(int periods) {
    if (periods <= 0)
        return;
    if (cursor_counting_)
        cursor_clock_ += periods * kPeriod;
    if (in_game_counting_)
        in_game_clock_ += periods * kPeriod;
}

WatcherTimers OverlayWatcher::timers() const {
    WatcherTimers timers;
    timers.every_period = !ticked_ || (cursor_counting_ && cursor_clock_ < kCursorHideAfter);
    if (shown_)
        timers.placement_refresh = last_placement_ + kPlacementRefresh;
    if (in_game_counting_)
        timers.in_game_left = kInGameAfter - in_game_clock_;
    return timers;
}

std::optional<WatcherPace::Clock::time_point> WatcherPace::deadline(
    const WatcherTimers& timers) const {
    if (timers.every_period)
        return period_start_ + OverlayWatcher::kPeriod;
    std::optional<Clock::time_point> due = timers.placement_refresh;
    if (timers.in_game_left) {
        const Clock::time_point report = period_start_ + *timers.in_game_left;
        due = due ? std::min(*due, report) : report;
    }
    return due;
}

void WatcherPace::tick(OverlayWatcher& watcher, const WatcherTimers& timers, Clock::time_point now,
                       bool desktop_changed) {
    constexpr auto kPeriod = OverlayWatcher::kPeriod;
    if (now < period_start_ + kPeriod) {
        watcher.tick(now, false, desktop_changed);
        return;
    }
    if (timers.every_period) {
        // As with a plain sleep of one period: a late tick still counts one.
        watcher.tick(now, true, desktop_changed);
        period_start_ = now;
        return;
    }
    // The ticks slept through would have seen nothing new. After a change, this tick
    // sees it between two periods; at a timer, it is the last period of the rest.
    const auto periods = static_cast<int>((now - period_start_) / kPeriod);
    period_start_ += periods * kPeriod;
    if (desktop_changed) {
        watcher.count_idle_periods(periods);
        watcher.tick(now, false, true);
    } else {
        watcher.count_idle_periods(periods - 1);
        watcher.tick(now, true, false);
    }
}

void emit_overlay_status(EventSink& events, const OverlayStatus& status) {
    events.emit_to("main", "tarvex://overlay-status", to_json(status));
}

void run_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows, EventSink& events) {
    using Clock = OverlayWatcher::Clock;
    const std::unique_ptr<ChangeWaiter> desktop = system.watch(SystemChange::desktop);
    const ChangeNotifier::Subscription subscription =
        overlay.changes.subscribe([&waiter = *desktop] { waiter.wake(); });
    const Clock::time_point start = Clock::now();
    OverlayWatcher watcher(overlay, system, windows, events, start);
    WatcherPace pace(start);
    for (;;) {
        WatcherTimers timers = watcher.timers();
        bool changed = true;
        if (desktop->reporting()) {
            changed = desktop->wait(pace.deadline(timers));
        } else {
            timers = WatcherTimers{};
            std::this_thread::sleep_for(OverlayWatcher::kPeriod);
        }
        pace.tick(watcher, timers, Clock::now(), changed);
    }
}

bool start_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows,
                           EventSink& events) {
    return spawn_detached_thread("overlay-watcher", 0, [&overlay, &system, &windows, &events] {
        run_overlay_watcher(overlay, system, windows, events);
    });
}

}  // namespace tarvex
