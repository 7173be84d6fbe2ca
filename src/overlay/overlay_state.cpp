/*
 * Wraps each guarded field of the shared Overlay in a small function that copies or changes it
 * inside Guarded::with. Writers then bump the configuration generation and tell `changes`, both
 * after the lock is released.
 */
#include "overlay/overlay_state.h"

namespace tarvex {

OverlayConfig snapshot_overlay_config(Overlay& overlay) {
    OverlayConfig copy;
    overlay.config.with([&](const OverlayConfig& config) { copy = config; });
    return copy;
}

void replace_overlay_config(Overlay& overlay, OverlayConfig config) {
    overlay.config.with([&](OverlayConfig& stored) { stored = std::move(config); });
    // The generation is bumped even when with() did not run, as the header states.
    overlay.config_generation.fetch_add(1);
    overlay.changes.notify();
}

std::optional<bool> toggle_overlay_enabled(Overlay& overlay) {
    std::optional<bool> enabled;
    overlay.config.with([&](OverlayConfig& config) {
        config.enabled = !config.enabled;
        // enabled is set only inside the callback, so it stays empty when the lock is broken.
        enabled = config.enabled;
    });
    overlay.config_generation.fetch_add(1);
    overlay.changes.notify();
    return enabled;
}

NudgeOffset read_nudge(Overlay& overlay) {
    NudgeOffset copy;
    overlay.nudge.with([&](const NudgeOffset& nudge) { copy = nudge; });
    return copy;
}

bool store_nudge(Overlay& overlay, std::int64_t x, std::int64_t y) {
    // with() reports whether the callback ran, and that becomes the result.
    const bool stored = overlay.nudge.with([&](NudgeOffset& nudge) {
        nudge = NudgeOffset{clamp_nudge(x), clamp_nudge(y)};
    });
    if (stored)
        overlay.changes.notify();
    return stored;
}

std::optional<NudgeOffset> move_nudge(Overlay& overlay, std::int32_t dx, std::int32_t dy) {
    std::optional<NudgeOffset> moved;
    overlay.nudge.with([&](NudgeOffset& nudge) {
        // The sum is widened to int64 before adding, so it cannot overflow. For example, 4000 +
        // 2147483647 clamps to 4000.
        nudge = NudgeOffset{clamp_nudge(std::int64_t{nudge.x} + dx),
                            clamp_nudge(std::int64_t{nudge.y} + dy)};
        moved = nudge;
    });
    // No event is sent when the lock was broken and nothing moved.
    if (moved)
        overlay.changes.notify();
    return moved;
}

OverlayStatus read_overlay_status(Overlay& overlay) {
    OverlayStatus copy;
    overlay.status.with([&](const OverlayStatus& status) { copy = status; });
    return copy;
}

}  // namespace tarvex
