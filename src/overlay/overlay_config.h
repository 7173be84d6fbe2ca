#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/json_document.h"

namespace tarvex {

// The longest lists a configuration may carry, far above what the main window sends
// (a dozen heads-up keys, a few switch keys, a list of programs); the poller and the
// watcher walk them on every tick.
inline constexpr std::size_t kMaxBindingList = 1024;
inline constexpr std::size_t kMaxFilterList = 4096;

// Windows virtual-key code in bits 0-15, Ctrl/Shift/Alt/Win in bits 16-19; 0 is unbound.
using HotkeyCode = std::uint32_t;

struct Hotkeys {
    HotkeyCode toggle = 0;
    HotkeyCode move_mode = 0;
    HotkeyCode fire = 0;
    HotkeyCode aim = 0;
    bool aim_toggle = false;
    HotkeyCode arcade = 0;
    HotkeyCode next_position = 0;
    std::vector<HotkeyCode> hud;
    std::vector<HotkeyCode> switches;

    bool operator==(const Hotkeys&) const = default;
};

// What the main window tells the native side about the overlay.
struct OverlayConfig {
    bool enabled = false;
    bool has_crosshair = false;
    std::int32_t monitor = -1;
    std::string center = "screen";
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::string filter_mode = "blacklist";
    std::vector<std::string> filter;
    bool hide_from_capture = false;
    bool fullscreen_only = false;
    bool hide_with_cursor = false;
    Hotkeys hotkeys;

    bool operator==(const OverlayConfig&) const = default;
};

// Reads an OverlayConfig from the JSON value at `pointer` of the document (object or
// array form, no coercion). Returns the description of the first problem on failure.
std::variant<OverlayConfig, std::string> read_overlay_config(const JsonDocument& document,
                                                             const std::string& pointer);

// Describes a JSON value the way the reader's error texts do: `null`, `boolean `true``...
std::string describe_json_value(const Json& value);

}  // namespace tarvex
