#include <gtest/gtest.h>

#include "app_fixture.h"

namespace tarvex::testing {
namespace {

using Commands = AppFixture;

TEST_F(Commands, NudgeIsClampedAndStored) {
    EXPECT_EQ(value_of(invoke("overlay_set_nudge", R"({"x": 5000, "y": -9999})")), Json(nullptr));
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{4000, -4000}));
    EXPECT_EQ(value_of(invoke("overlay_set_nudge", R"({"x": -12, "y": 4000})")), Json(nullptr));
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{-12, 4000}));
}

TEST_F(Commands, NudgeWithABrokenLockAnswersNullAndChangesNothing) {
    break_lock(overlay.nudge);
    EXPECT_EQ(value_of(invoke("overlay_set_nudge", R"({"x": 1, "y": 2})")), Json(nullptr));
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{0, 0}));
}

TEST_F(Commands, ConfigureReplacesTheWholeRecordAndBumpsTheGeneration) {
    invoke("overlay_configure",
           R"({"config": {"enabled": true, "filter": ["a.exe"], "monitor": 2}})");
    invoke("overlay_configure", R"({"config": {"offsetX": 3}})");
    OverlayConfig expected;
    expected.offset_x = 3;
    EXPECT_EQ(snapshot_overlay_config(overlay), expected);
    EXPECT_EQ(overlay.config_generation.load(), 2u);

    // Rejected: the previous record stays and the poller sees no new generation.
    EXPECT_NE(error_of(invoke("overlay_configure", R"({"config": {"enabled": 1}})")), "");
    EXPECT_EQ(snapshot_overlay_config(overlay), expected);
    EXPECT_EQ(overlay.config_generation.load(), 2u);
}

TEST_F(Commands, ConfigureWithABrokenLockDropsTheValueButBumpsTheGeneration) {
    break_lock(overlay.config);
    EXPECT_EQ(value_of(invoke("overlay_configure", R"({"config": {"enabled": true}})")),
              Json(nullptr));
    EXPECT_EQ(overlay.config_generation.load(), 1u);
    EXPECT_FALSE(snapshot_overlay_config(overlay).enabled);
}

TEST_F(Commands, StatusCarriesTheElevationOfNow) {
    system.elevated = true;
    OverlayStatus expected;
    expected.elevated = true;
    EXPECT_EQ(value_of(invoke("overlay_status")), to_json(expected));

    overlay.status.with([](OverlayStatus& s) {
        s.visible = true;
        s.foreground = "game.exe";
    });
    system.elevated = false;
    const Json answer = value_of(invoke("overlay_status"));
    EXPECT_EQ(answer["foreground"], "game.exe");
    EXPECT_EQ(answer["elevated"], false);

    break_lock(overlay.status);
    system.elevated = true;
    EXPECT_EQ(value_of(invoke("overlay_status")), to_json(expected));
}

TEST_F(Commands, MonitorsAreListedInOrderWithoutGaps) {
    EXPECT_EQ(value_of(invoke("list_monitors")).dump(), "[]");
    system.monitor_list = {
        MonitorInfo{{0, 0, 1920, 1080}, false},
        std::nullopt,  // unreadable: takes no index
        MonitorInfo{{-1280, 0, 0, 1024}, true},
    };
    EXPECT_EQ(
        value_of(invoke("list_monitors")).dump(),
        R"([{"index":0,"rect":{"left":0,"top":0,"right":1920,"bottom":1080},"primary":false},)"
        R"({"index":1,"rect":{"left":-1280,"top":0,"right":0,"bottom":1024},"primary":true}])");
}

constexpr std::string_view kBuildArchitecture =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#else
    "unknown";
#endif

TEST_F(Commands, ConstantsFlagsAndElevation) {
    // The platform it runs on, members in their order.
    EXPECT_EQ(
        value_of(invoke("runtime_info")).dump(),
        R"({"platform":"linux","architecture":")" + std::string(kBuildArchitecture) + R"("})");
    EXPECT_EQ(value_of(invoke("is_elevated")), Json(false));
    system.elevated = true;
    EXPECT_EQ(value_of(invoke("is_elevated")), Json(true));

    invoke("hotkeys_pause", R"({"paused": true})");
    EXPECT_TRUE(overlay.hotkeys_paused.load());
    invoke("hotkeys_pause", R"({"paused": false})");
    EXPECT_FALSE(overlay.hotkeys_paused.load());

    invoke("set_close_to_tray", R"({"enabled": false})");
    EXPECT_FALSE(app.close_to_tray.load());
}

TEST_F(Commands, QuitAsksTheHostToExitWithZero) {
    EXPECT_EQ(value_of(invoke("quit_app")), Json(nullptr));
    EXPECT_EQ(host.exit_code, 0);
}

TEST_F(Commands, RelaunchAsAdmin) {
    // Already elevated: nothing happens.
    system.elevated = true;
    EXPECT_EQ(value_of(invoke("relaunch_as_admin")), Json(nullptr));
    EXPECT_TRUE(host.elevated_starts.empty());
    EXPECT_FALSE(host.exit_code);
    system.elevated = false;

    host.path = HostError("No such file or directory (os error 2)");
    EXPECT_EQ(error_of(invoke("relaunch_as_admin")), "No such file or directory (os error 2)");
    EXPECT_TRUE(host.elevated_starts.empty());

    host.path = std::filesystem::path("/opt/tarvex/tarvex");
    host.elevated_start = ElevatedStart::not_started;
    EXPECT_EQ(error_of(invoke("relaunch_as_admin")),
#if defined(_WIN32)
              "Windows did not start Tarvex as administrator (the prompt was declined or failed).");
#else
              "The system did not start Tarvex as administrator (the prompt was declined or "
              "failed).");
#endif
    EXPECT_FALSE(host.exit_code);

    host.elevated_start = ElevatedStart::started;
    EXPECT_EQ(value_of(invoke("relaunch_as_admin")), Json(nullptr));
    EXPECT_EQ(host.exit_code, 0);
    using Start = std::pair<std::string, std::string>;
    EXPECT_EQ(host.elevated_starts.back(), (Start{"/opt/tarvex/tarvex", "--elevated-relaunch"}));
}

}  // namespace
}  // namespace tarvex::testing
