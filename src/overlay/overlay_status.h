#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json_document.h"

namespace tarvex {

// The watcher's report of what the overlay is doing and why.
struct OverlayStatus {
    bool visible = false;
    bool enabled = false;
    std::string foreground;
    std::uint64_t monitor = 0;
    std::optional<std::string> hidden_reason;
    bool elevated = false;
    bool fullscreen = false;

    bool operator==(const OverlayStatus&) const = default;
};

Json to_json(const OverlayStatus& status);

inline constexpr std::int32_t kNudgeLimit = 4000;

struct NudgeOffset {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const NudgeOffset&) const = default;
};

// Keeps one axis of the nudge within [-4000, 4000].
constexpr std::int32_t clamp_nudge(std::int64_t value) {
    return static_cast<std::int32_t>(value < -kNudgeLimit  ? -kNudgeLimit
                                     : value > kNudgeLimit ? kNudgeLimit
                                                           : value);
}

Json to_json(const NudgeOffset& nudge);

}  // namespace tarvex
