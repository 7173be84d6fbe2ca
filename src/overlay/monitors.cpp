/*
 * Lists the readable monitors and picks the one a window belongs to: the largest overlap area
 * wins, and distance decides only when there is no overlap. It also builds the JSON forms of
 * rectangles and monitors.
 */
#include "overlay/monitors.h"

#include <algorithm>
#include <limits>

namespace tarvex {
namespace {

std::int64_t overlap_area(const ScreenRect& a, const ScreenRect& b) {
    // Worked in 64 bits so differences of 32-bit coordinates cannot overflow. For (0,0,100,100)
    // and (50,50,200,200), the overlap is 50 × 50 = 2500.
    const std::int64_t width = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const std::int64_t height = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// Squared length of the shortest line between two rectangles that do not overlap.
std::uint64_t squared_gap(const ScreenRect& a, const ScreenRect& b) {
    // Per axis at most one of the two gaps is positive: a right edge of 100 and b left edge of 130
    // give dx 30, and with vertical overlap dy is 0, so the result is 900.
    const auto gap = [](std::int64_t low_end, std::int64_t high_start) {
        return std::max<std::int64_t>(0, high_start - low_end);
    };
    const std::uint64_t dx =
        static_cast<std::uint64_t>(std::max(gap(a.right, b.left), gap(b.right, a.left)));
    const std::uint64_t dy =
        static_cast<std::uint64_t>(std::max(gap(a.bottom, b.top), gap(b.bottom, a.top)));
    return dx * dx + dy * dy;
}

}  // namespace

std::vector<MonitorEntry> enumerate_monitors(System& system) {
    std::vector<MonitorEntry> entries;
    for (const std::optional<MonitorInfo>& monitor : system.monitors()) {
        if (!monitor)
            continue;
        // The index is the size before the push, so skipped monitors leave no gap in the
        // numbering.
        entries.push_back({entries.size(), monitor->rect, monitor->primary});
    }
    return entries;
}

const MonitorEntry* primary_monitor(const std::vector<MonitorEntry>& monitors) {
    for (const MonitorEntry& monitor : monitors) {
        if (monitor.primary)
            return &monitor;
    }
    // The pointer refers into the vector and is valid only while the vector is unchanged.
    return monitors.empty() ? nullptr : &monitors.front();
}

std::optional<ScreenRect> nearest_monitor_rect(const ScreenRect& window,
                                               const std::vector<MonitorEntry>& monitors) {
    std::optional<ScreenRect> best;
    std::int64_t best_overlap = 0;
    std::uint64_t best_gap = std::numeric_limits<std::uint64_t>::max();
    for (const MonitorEntry& monitor : monitors) {
        const std::int64_t overlap = overlap_area(window, monitor.rect);
        const std::uint64_t gap = overlap > 0 ? 0 : squared_gap(window, monitor.rect);
        // Once any overlap is found, distance no longer matters; equal overlaps, and equal gaps
        // among non-overlapping monitors, keep the earlier monitor.
        if (overlap > best_overlap || (best_overlap == 0 && overlap == 0 && gap < best_gap)) {
            best = monitor.rect;
            best_overlap = overlap;
            best_gap = gap;
        }
    }
    return best;
}

std::optional<ScreenRect> monitor_rect_of_window(System& system, WindowHandle window) {
    if (window == 0)
        return std::nullopt;
    // The whole window rectangle is used, not the client area.
    const std::optional<ScreenRect> bounds = system.window_rect(window);
    if (!bounds)
        return std::nullopt;
    // The monitors are enumerated afresh on each call.
    return nearest_monitor_rect(*bounds, enumerate_monitors(system));
}

Json to_json(const ScreenRect& rect) {
    Json json = Json::object();
    json["left"] = rect.left;
    json["top"] = rect.top;
    json["right"] = rect.right;
    json["bottom"] = rect.bottom;
    return json;
}

Json to_json(const MonitorEntry& monitor) {
    Json json = Json::object();
    // The index is the one from enumeration among readable monitors.
    json["index"] = monitor.index;
    json["rect"] = to_json(monitor.rect);
    json["primary"] = monitor.primary;
    return json;
}

Json monitors_json(const std::vector<MonitorEntry>& monitors) {
    Json array = Json::array();
    for (const MonitorEntry& monitor : monitors)
        array.push_back(to_json(monitor));
    return array;
}

}  // namespace tarvex
