#include "overlay/watcher.h"

#include <algorithm>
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

std::optional<std::string> hidden_reason(const OverlayConfig& cfg, const ForegroundInfo& fg,
                                         bool other_in_front, bool fullscreen,
                                         std::chrono::milliseconds cursor_clock) {
    if (!cfg.enabled)
        return "Overlay is turned off";
    if (!cfg.has_crosshair)
        return "No crosshair is active";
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

void OverlayWatcher::tick(Clock::time_point now) {
    const WindowHandle window = overlay_.overlay_window.load();
    if (window == 0)
        return;

    const OverlayConfig cfg = snapshot_overlay_config(overlay_);
    const ForegroundInfo fg = probe_foreground_window(system_);
    const bool other_in_front = fg.pid != own_pid_;

    // The monitor list and the monitor of the window in front are read once and serve
    // both the fullscreen test and the choice of monitor.
    const std::vector<MonitorEntry> monitors = enumerate_monitors(system_);
    std::optional<ScreenRect> fg_monitor;
    if (fg.hwnd != 0) {
        if (const std::optional<ScreenRect> frame = system_.window_rect(fg.hwnd)) {
            fg_monitor = nearest_monitor_rect(*frame, monitors);
        }
    }

    bool fullscreen = false;
    if (other_in_front && fg.valid) {
        if (const std::optional<ScreenRect>& area = fg_monitor) {
            fullscreen =
                std::int64_t{fg.right} - fg.left >= std::int64_t{area->right} - area->left &&
                std::int64_t{fg.bottom} - fg.top >= std::int64_t{area->bottom} - area->top;
        }
    }

    if (other_in_front && cfg.hide_with_cursor) {
        const std::optional<bool> showing = system_.cursor_showing();
        if (!showing || *showing) {
            cursor_clock_ += kPeriod;
        } else {
            cursor_clock_ = std::chrono::milliseconds{0};
        }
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
    if (const std::optional<ScreenRect> own = system_.window_rect(window)) {
        half_width = (std::int64_t{own->right} - own->left) / 2;
        half_height = (std::int64_t{own->bottom} - own->top) / 2;
    }

    const std::int32_t x = saturate(std::int64_t{centre_x} + nudge.x - half_width + cfg.offset_x);
    const std::int32_t y = saturate(std::int64_t{centre_y} + nudge.y - half_height + cfg.offset_y);

    if (applied_capture_excluded_ != cfg.hide_from_capture) {
        windows_.set_capture_excluded(window, cfg.hide_from_capture);
        applied_capture_excluded_ = cfg.hide_from_capture;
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
        if (other_in_front && !fg.exe.empty() && !in_game_reported_) {
            in_game_clock_ += kPeriod;
            if (in_game_clock_ >= kInGameAfter) {
                events_.emit_to("main", "tarvex://in-game", Json(fg.exe));
                in_game_reported_ = true;
            }
        }
    } else if (shown_) {
        shown_ = false;
        windows_.hide(window);
    }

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

void emit_overlay_status(EventSink& events, const OverlayStatus& status) {
    events.emit_to("main", "tarvex://overlay-status", to_json(status));
}

void run_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows, EventSink& events) {
    OverlayWatcher watcher(overlay, system, windows, events, OverlayWatcher::Clock::now());
    for (;;) {
        std::this_thread::sleep_for(OverlayWatcher::kPeriod);
        watcher.tick(OverlayWatcher::Clock::now());
    }
}

bool start_overlay_watcher(Overlay& overlay, System& system, WindowOps& windows,
                           EventSink& events) {
    return spawn_detached_thread("overlay-watcher", 0, [&overlay, &system, &windows, &events] {
        run_overlay_watcher(overlay, system, windows, events);
    });
}

}  // namespace tarvex
