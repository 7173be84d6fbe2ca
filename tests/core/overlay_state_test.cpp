/*
 * Tests the shared Overlay state: its config, status and nudge are each held in a Guarded value,
 * with a config_generation counter and a ChangeNotifier alongside. A Guarded becomes broken when a
 * writer throws while holding it. After that, reads return defaults, config writes are dropped but
 * still bump the generation and notify, and nudge writes report failure without notifying. The
 * nudge is clamped to ±4000 on every write, and each successful write notifies subscribers once.
 */
#include "overlay/overlay_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvex {
namespace {

// Breaks a guarded value the way a failing writer does: by throwing while holding it.
template <class T>
void break_lock(Guarded<T>& guarded) {
    // Throwing out of the callback passed to with propagates to the caller and leaves the Guarded
    // marked broken.
    EXPECT_THROW(guarded.with([](T&) { throw std::runtime_error("failed mid-update"); }),
                 std::runtime_error);
    ASSERT_TRUE(guarded.broken());
}

TEST(OverlayState, StartsFromTheDefaults) {
    Overlay overlay;
    EXPECT_EQ(snapshot_overlay_config(overlay), OverlayConfig{});
    EXPECT_EQ(read_overlay_status(overlay), OverlayStatus{});
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{0, 0}));
    EXPECT_EQ(overlay.config_generation.load(), 0u);
    EXPECT_EQ(overlay.overlay_window.load(), 0u);
    EXPECT_FALSE(overlay.hotkeys_paused.load());
}

TEST(OverlayState, ConfigurationWritesBumpTheGeneration) {
    Overlay overlay;
    OverlayConfig first;
    first.enabled = true;
    first.filter = {"a.exe"};
    replace_overlay_config(overlay, first);
    OverlayConfig second;
    second.monitor = 3;
    replace_overlay_config(overlay, second);
    EXPECT_EQ(snapshot_overlay_config(overlay), second);
    // Each replacement bumps the generation once, so two replacements leave it at 2.
    EXPECT_EQ(overlay.config_generation.load(), 2u);

    // Toggling returns the new enabled value and also bumps the generation, giving 4 after two
    // toggles, and leaves the other fields such as monitor alone.
    EXPECT_EQ(toggle_overlay_enabled(overlay), true);
    EXPECT_EQ(toggle_overlay_enabled(overlay), false);
    EXPECT_EQ(overlay.config_generation.load(), 4u);
    EXPECT_EQ(snapshot_overlay_config(overlay).monitor, 3);
}

TEST(OverlayState, NudgeIsClampedOnEveryWrite) {
    Overlay overlay;
    // Each axis is clamped to [-4000, 4000], and true means the value was stored. The int64
    // extremes clamp without overflowing.
    EXPECT_TRUE(store_nudge(overlay, 5000, -4001));
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{4000, -4000}));
    EXPECT_TRUE(store_nudge(overlay, INT64_MIN, INT64_MAX));
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{-4000, 4000}));
    // The move adds to the stored, already clamped value: -4000 + 1 = -3999, then -3999 - 5 clamps
    // back to -4000.
    EXPECT_EQ(move_nudge(overlay, 1, -1), (NudgeOffset{-3999, 3999}));
    EXPECT_EQ(move_nudge(overlay, -5, 5), (NudgeOffset{-4000, 4000}));
}

TEST(OverlayState, BrokenConfigLockFallsBackAndStillBumpsTheGeneration) {
    Overlay overlay;
    OverlayConfig enabled;
    enabled.enabled = true;
    replace_overlay_config(overlay, enabled);
    break_lock(overlay.config);
    const std::uint64_t generation = overlay.config_generation.load();

    // Once broken, the snapshot is the default config rather than the last one stored. Replacing
    // does not take effect, and toggling returns nullopt, yet each of those writes still adds one
    // to the generation.
    EXPECT_EQ(snapshot_overlay_config(overlay), OverlayConfig{});
    replace_overlay_config(overlay, enabled);
    EXPECT_EQ(toggle_overlay_enabled(overlay), std::nullopt);
    EXPECT_EQ(overlay.config_generation.load(), generation + 2);
    EXPECT_EQ(snapshot_overlay_config(overlay), OverlayConfig{});
}

TEST(OverlayState, BrokenNudgeAndStatusLocksFallBack) {
    Overlay overlay;
    store_nudge(overlay, 10, 20);
    break_lock(overlay.nudge);
    // A broken nudge lock reads as {0, 0}, storing returns false and moving returns nullopt.
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{0, 0}));
    EXPECT_FALSE(store_nudge(overlay, 1, 1));
    EXPECT_EQ(move_nudge(overlay, 1, 0), std::nullopt);

    overlay.status.with([](OverlayStatus& status) { status.visible = true; });
    break_lock(overlay.status);
    EXPECT_EQ(read_overlay_status(overlay), OverlayStatus{});
}

// The background threads sleep until the shared state changes: every writer tells them,
// a broken lock included, since the generation still moves.
TEST(OverlayState, EveryWriteTellsTheSubscribersOnce) {
    Overlay overlay;
    int told = 0;
    std::optional<ChangeNotifier::Subscription> subscription =
        overlay.changes.subscribe([&] { ++told; });
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"replace", [&] { replace_overlay_config(overlay, OverlayConfig{}); }},
        {"toggle", [&] { toggle_overlay_enabled(overlay); }},
        {"store nudge", [&] { store_nudge(overlay, 5, 6); }},
        {"move nudge", [&] { move_nudge(overlay, 1, 0); }},
        {"replace, broken lock",
         [&] {
             // The break itself tells nobody, since only the replacement that follows is counted
             // as the single notification.
             break_lock(overlay.config);
             replace_overlay_config(overlay, OverlayConfig{});
         }},
        {"toggle, broken lock", [&] { toggle_overlay_enabled(overlay); }},
    };
    for (const auto& [name, write] : writes) {
        told = 0;
        write();
        EXPECT_EQ(told, 1) << name;
    }
    // A nudge that could not be stored changed nothing to be told about.
    break_lock(overlay.nudge);
    told = 0;
    store_nudge(overlay, 1, 1);
    move_nudge(overlay, 1, 1);
    EXPECT_EQ(told, 0);

    // Dropping the subscription unsubscribes its listener, so later writes no longer reach it.
    subscription.reset();
    replace_overlay_config(overlay, OverlayConfig{});
    EXPECT_EQ(told, 0);
}

TEST(ChangeNotifier, ListenersRunUntilTheirSubscriptionEnds) {
    ChangeNotifier notifier;
    std::vector<int> calls;
    ChangeNotifier::Subscription first = notifier.subscribe([&] { calls.push_back(1); });
    {
        ChangeNotifier::Subscription second = notifier.subscribe([&] { calls.push_back(2); });
        // This notify and the one after the move each call both listeners in subscription order.
        // Leaving the block ends the moved subscription, so listener 2 drops out.
        notifier.notify();
        // Moved, it still belongs to the same listener.
        ChangeNotifier::Subscription moved = std::move(second);
        notifier.notify();
    }
    notifier.notify();
    // Assigning an empty Subscription ends the one it replaces, so the last notify reaches nobody.
    first = ChangeNotifier::Subscription{};
    notifier.notify();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2, 1}));
}

TEST(OverlayStatus, EqualityAndJson) {
    OverlayStatus a;
    OverlayStatus b;
    // hidden_reason is optional, and an empty reason is not equal to no reason.
    b.hidden_reason = "";
    EXPECT_NE(a, b);
    b.hidden_reason.reset();
    EXPECT_EQ(a, b);

    // The fields go in order visible, enabled, foreground, monitor, hiddenReason, elevated,
    // fullscreen. The JSON uses those camelCase names and writes an absent reason as null.
    OverlayStatus status{true, true, "game.exe", 1, std::nullopt, false, true};
    EXPECT_EQ(to_json(status).dump(),
              R"({"visible":true,"enabled":true,"foreground":"game.exe","monitor":1,)"
              R"("hiddenReason":null,"elevated":false,"fullscreen":true})");
    status.hidden_reason = "Overlay is turned off";
    EXPECT_EQ(to_json(status)["hiddenReason"], "Overlay is turned off");
    EXPECT_EQ(to_json(NudgeOffset{-3, 4}).dump(), R"({"x":-3,"y":4})");
}

}  // namespace
}  // namespace tarvex
