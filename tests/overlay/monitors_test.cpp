/*
 * Tests monitor listing and choice. enumerate_monitors turns the system's monitor list into
 * indexed entries, and primary_monitor picks one of them. monitors_json serialises the entries,
 * and monitor_rect_of_window finds the monitor for a window.
 */
#include "overlay/monitors.h"

#include <gtest/gtest.h>

#include "fakes/fake_system.h"

namespace tarvex {
namespace {

using testing::FakeSystem;
using testing::FakeWindow;

constexpr ScreenRect kLeft{0, 0, 1920, 1080};
constexpr ScreenRect kRight{1920, 0, 3200, 1024};

TEST(EnumerateMonitors, AnUnreadableMonitorLeavesNoGapInTheIndices) {
    FakeSystem system;
    // The unreadable middle monitor is dropped and the next one takes index 1, so the indices stay
    // consecutive.
    system.monitor_list = {MonitorInfo{kLeft, false}, std::nullopt, MonitorInfo{kRight, true}};
    const std::vector<MonitorEntry> monitors = enumerate_monitors(system);
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0], (MonitorEntry{0, kLeft, false}));
    EXPECT_EQ(monitors[1], (MonitorEntry{1, kRight, true}));
    // The result points into the vector passed in, here to the flagged second entry.
    EXPECT_EQ(primary_monitor(monitors), &monitors[1]);
    EXPECT_EQ(
        monitors_json(monitors).dump(),
        R"([{"index":0,"rect":{"left":0,"top":0,"right":1920,"bottom":1080},"primary":false},)"
        R"({"index":1,"rect":{"left":1920,"top":0,"right":3200,"bottom":1024},"primary":true}])");
}

TEST(EnumerateMonitors, PrimaryIsTheFirstFlaggedOrElseTheFirst) {
    // With no monitor flagged, the first entry is the primary.
    std::vector<MonitorEntry> none = {{0, kLeft, false}, {1, kRight, false}};
    EXPECT_EQ(primary_monitor(none), &none[0]);
    // With two flagged monitors, the first flagged one (index 1) wins. An empty list gives
    // nullptr.
    std::vector<MonitorEntry> both = {{0, kLeft, false}, {1, kRight, true}, {2, kLeft, true}};
    EXPECT_EQ(primary_monitor(both), &both[1]);
    EXPECT_EQ(primary_monitor({}), nullptr);
}

TEST(MonitorRectOfWindow, PicksTheMostOverlappedThenTheNearestMonitor) {
    struct Case {
        const char* name;
        std::optional<ScreenRect> frame;
        std::optional<ScreenRect> expected;
    };
    // Overlap decides first. {1800,0,2400,500} covers 120 px of the left monitor's width and 480
    // of the right's, so the right one wins; {1000,0,2000,500} covers 920 against 80, so the left
    // one wins. A rect touching no monitor goes to the nearest: {3300,1100,3400,1200} lies 100 to
    // the right of kRight and 76 below it.
    const Case cases[] = {
        {"inside the left one", ScreenRect{100, 100, 500, 500}, kLeft},
        {"mostly on the right one", ScreenRect{1800, 0, 2400, 500}, kRight},
        {"mostly on the left one", ScreenRect{1000, 0, 2000, 500}, kLeft},
        {"off screen, nearer the right one", ScreenRect{3300, 1100, 3400, 1200}, kRight},
        {"off screen to the left", ScreenRect{-500, 200, -100, 300}, kLeft},
        {"below both, under the left one", ScreenRect{100, 1200, 200, 1300}, kLeft},
        {"frame unreadable", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        // The unreadable middle entry checks that the rect returned still belongs to the right
        // monitor after the gap.
        system.monitor_list = {MonitorInfo{kLeft, true}, std::nullopt, MonitorInfo{kRight, false}};
        // Client and frame are set to the same rect, so either one can be the rect the lookup
        // reads.
        system.windows[9] = FakeWindow{1, false, c.frame, c.frame};
        EXPECT_EQ(monitor_rect_of_window(system, 9), c.expected) << c.name;
    }
}

TEST(MonitorRectOfWindow, NothingWithoutAWindowOrMonitors) {
    FakeSystem system;
    system.windows[9] = FakeWindow{1, false, kLeft, kLeft};
    // With no monitors there is nothing to pick. Window 0, and window 10, which isn't in the
    // table, give nothing either.
    EXPECT_EQ(monitor_rect_of_window(system, 9), std::nullopt);
    system.monitor_list = {MonitorInfo{kLeft, true}};
    EXPECT_EQ(monitor_rect_of_window(system, 0), std::nullopt);
    EXPECT_EQ(monitor_rect_of_window(system, 10), std::nullopt);  // vanished
}

}  // namespace
}  // namespace tarvex
