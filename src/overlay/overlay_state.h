#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "overlay/change_notifier.h"
#include "overlay/guarded.h"
#include "overlay/overlay_config.h"
#include "overlay/overlay_status.h"
#include "platform/system.h"

namespace tarvex {

// The one piece of native state every thread and command shares. Writers go: lock,
// change, release, then (for the configuration) bump the generation, then send events.
// No thread holds two of these locks at once.
struct Overlay {
    Guarded<OverlayConfig> config;
    std::atomic<WindowHandle> overlay_window{0};
    Guarded<OverlayStatus> status;
    std::atomic<std::uint64_t> config_generation{0};
    Guarded<NudgeOffset> nudge;
    std::atomic<bool> hotkeys_paused{false};
    // Told after every write of the configuration or the nudge made through the
    // functions below, once the generation has moved: the background threads sleep
    // until then.
    ChangeNotifier changes;
};

// A copy of the configuration; the default one when its lock is broken.
OverlayConfig snapshot_overlay_config(Overlay& overlay);

// Replaces the whole configuration (dropped when the lock is broken) and bumps the
// generation either way. Each writer below then tells `changes`.
void replace_overlay_config(Overlay& overlay, OverlayConfig config);

// Flips `enabled` and bumps the generation. Returns the new value, or nothing when
// the lock is broken (no flip, no event; the generation still grows).
std::optional<bool> toggle_overlay_enabled(Overlay& overlay);

// The nudge; (0, 0) when its lock is broken.
NudgeOffset read_nudge(Overlay& overlay);

// Stores a clamped nudge. Returns false when the lock is broken and nothing changed.
bool store_nudge(Overlay& overlay, std::int64_t x, std::int64_t y);

// Moves the nudge by (dx, dy), clamped. Returns the new offset, or nothing when the
// lock is broken.
std::optional<NudgeOffset> move_nudge(Overlay& overlay, std::int32_t dx, std::int32_t dy);

// The last published status; the default one when its lock is broken.
OverlayStatus read_overlay_status(Overlay& overlay);

}  // namespace tarvex
