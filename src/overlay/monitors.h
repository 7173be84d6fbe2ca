#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/json_document.h"
#include "platform/system.h"

namespace tarvex {

// One readable monitor, numbered in enumeration order among the readable ones.
struct MonitorEntry {
    std::uint64_t index = 0;
    ScreenRect rect;
    bool primary = false;

    bool operator==(const MonitorEntry&) const = default;
};

// The monitors in enumeration order; one whose information could not be read is left
// out and takes no index.
std::vector<MonitorEntry> enumerate_monitors(System& system);

// The first entry flagged primary, or the first entry when none is; nothing for an
// empty list.
const MonitorEntry* primary_monitor(const std::vector<MonitorEntry>& monitors);

// The monitor nearest to a window: the one it overlaps most, or, overlapping none, the
// closest. Nothing when the window or the monitors cannot be read.
std::optional<ScreenRect> monitor_rect_of_window(System& system, WindowHandle window);

// The same choice for a window rectangle among monitors already enumerated; nothing for
// an empty list.
std::optional<ScreenRect> nearest_monitor_rect(const ScreenRect& window,
                                               const std::vector<MonitorEntry>& monitors);

Json to_json(const ScreenRect& rect);
Json to_json(const MonitorEntry& monitor);
// The JSON array of every monitor, as `list_monitors` answers.
Json monitors_json(const std::vector<MonitorEntry>& monitors);

}  // namespace tarvex
