/*
 * Tests OverlayWatcher. Each tick it reads the foreground window, monitors, pointer and desktop
 * capabilities from a FakeSystem, and the config, nudge and status held in an Overlay. It then
 * decides whether the overlay window shows, where it goes, and why it is hidden.
 * RecordingWindowOps records window operations as strings such as "place 7 x y" or "cut 7 on", and
 * RecordingEventSink records events, so tests compare call lists. WatcherTest ticks on a fake
 * clock in 100 ms steps; WatcherPaceTest adds WatcherPace, which uses the watcher's timers to skip
 * ticks when nothing is due.
 */
#include "overlay/watcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/fake_system.h"
#include "fakes/recording_host.h"

namespace tarvex {
namespace {

using testing::FakeSystem;
using testing::FakeWindow;
using testing::RecordingEventSink;
using testing::RecordingWindowOps;
using namespace std::chrono_literals;

constexpr WindowHandle kOverlayWindow = 7;
constexpr WindowHandle kGameWindow = 50;
constexpr WindowHandle kMainWindow = 60;
constexpr std::uint32_t kOwnPid = 1000;
constexpr std::uint32_t kGamePid = 2000;
constexpr std::uint32_t kUnknownPid = 3000;  // a process whose program can't be read
constexpr ScreenRect kPrimary{0, 0, 1920, 1080};
constexpr ScreenRect kSecond{1920, 0, 3200, 1024};
constexpr const char* kOutOfSight = "No app Tarvex can see is in front";
constexpr const char* kSquare =
    "This desktop can't show the crosshair without a black square around it";

// The fixture sets up two monitors; this program's overlay window (512 x 512 frame, no readable
// client rect) and main window; and a game window in front on the primary. The overlay is enabled
// with a crosshair.
class WatcherTest : public ::testing::Test {
  protected:
    WatcherTest() {
        system.own_pid = kOwnPid;
        system.monitor_list = {MonitorInfo{kPrimary, true}, MonitorInfo{kSecond, false}};
        system.image_paths = {{kOwnPid, "/opt/tarvex/tarvex"}, {kGamePid, "C:\\Games\\Game.exe"}};
        system.windows[kOverlayWindow] =
            FakeWindow{kOwnPid, false, std::nullopt, ScreenRect{0, 0, 512, 512}};
        system.windows[kMainWindow] =
            FakeWindow{kOwnPid, false, ScreenRect{10, 10, 810, 610}, ScreenRect{10, 10, 810, 610}};
        system.put_in_front(kGameWindow, kGamePid, ScreenRect{100, 100, 900, 700});
        overlay.overlay_window = kOverlayWindow;
        config.enabled = true;
        config.has_crosshair = true;
        configure();
    }

    // Copies config into the Overlay, so a test that edits config must call this again before the
    // watcher sees the change.
    void configure() { replace_overlay_config(overlay, config); }

    // The watcher is built on first use, so a test can adjust the system, overlay and config
    // before it is constructed.
    OverlayWatcher& watcher() {
        if (!watcher_) {
            watcher_.emplace(overlay, system, windows, events, start);
        }
        return *watcher_;
    }

    // Each step is one 100 ms period on the fake clock, so the first tick falls at start + 100 ms.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            now += 100ms;
            watcher().tick(now);
        }
    }

    OverlayStatus status() { return read_overlay_status(overlay); }

    FakeSystem system;
    RecordingWindowOps windows;
    RecordingEventSink events;
    Overlay overlay;
    OverlayConfig config;
    OverlayWatcher::Clock::time_point start{};
    OverlayWatcher::Clock::time_point now{};

  private:
    std::optional<OverlayWatcher> watcher_;
};

TEST_F(WatcherTest, DoesNothingUntilTheOverlayWindowExists) {
    // Without an overlay window handle the watcher doesn't even query the foreground.
    overlay.overlay_window = 0;
    tick(5);
    EXPECT_TRUE(windows.calls.empty());
    EXPECT_TRUE(events.sent.empty());
    EXPECT_EQ(system.foreground_queries, 0);
}

TEST_F(WatcherTest, FirstVisibleTickPlacesShowsAndPublishes) {
    // The default placement uses the centre of the chosen monitor: primary centre (960, 540) minus
    // half of 512 gives (704, 284). Capture is set before the first placement, and show comes
    // after it.
    tick();
    // Game client centre (500, 400), minus the half size of the 512 x 512 window.
    EXPECT_EQ(windows.take(),
              (std::vector<std::string>{"capture 7 off", "place 7 704 284", "show 7"}));
    ASSERT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(events.sent[0].label, "main");
    EXPECT_EQ(events.sent[0].event, "tarvex://overlay-status");
    // The status goes to the "main" label as one object, with a null hiddenReason while visible.
    EXPECT_EQ(events.sent[0].payload.dump(),
              R"({"visible":true,"enabled":true,"foreground":"game.exe","monitor":0,)"
              R"("hiddenReason":null,"elevated":false,"fullscreen":false})");
}

// One row of the hidden-reason table. arrange edits copies of the fixture's config and system, and
// reason is the expected hidden reason, with nullopt meaning shown.
struct ReasonCase {
    const char* name;
    void (*arrange)(OverlayConfig&, FakeSystem&);
    std::optional<std::string> reason;
};

TEST_F(WatcherTest, HiddenReasonsTakeTheFirstMatchingRow) {
    // Precedence shown by the rows: turned off beats every other reason here, blocked beats not
    // fullscreen, and the Wayland out-of-sight reason beats the allow list and fullscreen-only.
    // Only the exact mode "whitelist" makes an allow list. Entries match case-insensitively but
    // whole, extension included. The own window is exempt from fullscreen-only but not from an
    // empty allow list.
    const ReasonCase cases[] = {
        {"all fine", [](OverlayConfig&, FakeSystem&) {}, std::nullopt},
        {"off", [](OverlayConfig& c, FakeSystem&) { c.enabled = false; }, "Overlay is turned off"},
        {"off wins over no crosshair",
         [](OverlayConfig& c, FakeSystem&) { c.enabled = c.has_crosshair = false; },
         "Overlay is turned off"},
        {"no crosshair", [](OverlayConfig& c, FakeSystem&) { c.has_crosshair = false; },
         "No crosshair is active"},
        {"empty allow list", [](OverlayConfig& c, FakeSystem&) { c.filter_mode = "whitelist"; },
         "game.exe is not on the allowed list"},
        {"empty allow list over own window",
         [](OverlayConfig& c, FakeSystem& s) {
             c.filter_mode = "whitelist";
             // The main window belongs to this program, whose name here is "tarvex", so an empty
             // allow list hides the overlay over it too.
             s.foreground = kMainWindow;
         },
         "tarvex is not on the allowed list"},
        {"allow list, unknown program",
         [](OverlayConfig& c, FakeSystem& s) {
             c.filter_mode = "whitelist";
             c.filter = {"game.exe"};
             // The game window is put in front under a pid with no image path, so its program name
             // is unknown and the generic message is used.
             s.put_in_front(kGameWindow, kUnknownPid, ScreenRect{100, 100, 900, 700});
         },
         "The app in front is not on the allowed list"},
        {"block list, unknown program",
         [](OverlayConfig& c, FakeSystem& s) {
             // A block entry "" does not match the empty name of an unknown program.
             c.filter = {""};
             s.put_in_front(kGameWindow, kUnknownPid, ScreenRect{100, 100, 900, 700});
         },
         std::nullopt},
        {"allow list in capitals matches",
         [](OverlayConfig& c, FakeSystem&) {
             c.filter_mode = "whitelist";
             c.filter = {"GAME.EXE"};
         },
         std::nullopt},
        {"entry without extension does not match",
         [](OverlayConfig& c, FakeSystem&) {
             c.filter_mode = "whitelist";
             c.filter = {"game"};
         },
         "game.exe is not on the allowed list"},
        {"block list",
         [](OverlayConfig& c, FakeSystem&) {
             c.filter = {"Other.exe", "GaMe.ExE"};
         },
         "game.exe is on the blocked list"},
        {"mode differing in case is a block list",
         [](OverlayConfig& c, FakeSystem&) { c.filter_mode = "Whitelist"; }, std::nullopt},
        {"fullscreen only, windowed",
         [](OverlayConfig& c, FakeSystem&) { c.fullscreen_only = true; },
         "game.exe isn't fullscreen"},
        {"fullscreen only, minimised",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             s.put_in_front(kGameWindow, kGamePid, kPrimary);
             // Filling the monitor exactly isn't enough once the window is minimised.
             s.windows[kGameWindow].minimised = true;
         },
         "game.exe isn't fullscreen"},
        {"fullscreen only, no window in front",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             s.foreground = 0;
         },
         "The app in front isn't fullscreen"},
        {"fullscreen only, own window in front",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             s.foreground = kMainWindow;
         },
         std::nullopt},
        {"fullscreen only, borderless at monitor size",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             // The client rect equals the second monitor's rect exactly, so it counts as
             // fullscreen without any special mode.
             s.put_in_front(kGameWindow, kGamePid, kSecond);
         },
         std::nullopt},
        {"fullscreen only, one pixel narrower",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             // Fullscreen needs the client rect to equal the monitor's; one pixel short on the
             // right fails.
             s.put_in_front(kGameWindow, kGamePid, ScreenRect{1920, 0, 3199, 1024});
         },
         "game.exe isn't fullscreen"},
        {"blocked wins over not fullscreen",
         [](OverlayConfig& c, FakeSystem&) {
             c.fullscreen_only = true;
             c.filter = {"game.exe"};
         },
         "game.exe is on the blocked list"},
        {"X11 session, no window in front", [](OverlayConfig&, FakeSystem& s) { s.foreground = 0; },
         std::nullopt},
        {"Wayland session, no X window in front",
         [](OverlayConfig&, FakeSystem& s) {
             s.session = DesktopSession::wayland;
             // Foreground 0 on Wayland stands for a native Wayland window in front, which the
             // probe can't see.
             s.foreground = 0;
         },
         kOutOfSight},
        {"Wayland session, fullscreen only, no X window in front",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             s.session = DesktopSession::wayland;
             s.foreground = 0;
         },
         kOutOfSight},
        {"Wayland session, allow list, no X window in front",
         [](OverlayConfig& c, FakeSystem& s) {
             c.filter_mode = "whitelist";
             c.filter = {"game.exe"};
             s.session = DesktopSession::wayland;
             s.foreground = 0;
         },
         kOutOfSight},
        {"Wayland session, off wins",
         [](OverlayConfig& c, FakeSystem& s) {
             c.enabled = false;
             s.session = DesktopSession::wayland;
             s.foreground = 0;
         },
         "Overlay is turned off"},
        {"Wayland desktop that shows no window above the others",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             s.session = DesktopSession::wayland;
             // This reason comes ahead of fullscreen-only: the game here is windowed, yet this is
             // the reason given.
             s.overlay_on_top = false;
         },
         "This desktop can't show the crosshair above other windows"},
        {"Wayland session, X window in front",
         [](OverlayConfig& c, FakeSystem& s) {
             c.fullscreen_only = true;
             s.session = DesktopSession::wayland;
             s.put_in_front(kGameWindow, kGamePid, kPrimary);
         },
         std::nullopt},
        {"nothing blends, windows can be cut to shape",
         [](OverlayConfig&, FakeSystem& s) { s.compositing = false; }, std::nullopt},
        {"nothing blends, no window can be cut to shape",
         [](OverlayConfig&, FakeSystem& s) {
             // Without compositing the overlay is shown cut to its drawing. Only when shape
             // support is missing too does the black-square reason apply.
             s.compositing = false;
             s.shapes = false;
         },
         kSquare},
        {"the game in front stops the blending, no window can be cut to shape",
         [](OverlayConfig&, FakeSystem& s) {
             s.shapes = false;
             // A game window that bypasses compositing counts as nothing blending, even while the
             // compositor runs.
             s.windows[kGameWindow].bypasses_compositing = true;
         },
         kSquare},
        {"blended, no window can be cut to shape",
         [](OverlayConfig&, FakeSystem& s) { s.shapes = false; }, std::nullopt},
        {"Wayland session: its compositor blends XWayland's windows",
         [](OverlayConfig&, FakeSystem& s) {
             // In a Wayland session, compositing and shape support are not consulted.
             s.session = DesktopSession::wayland;
             s.compositing = false;
             s.shapes = false;
         },
         std::nullopt},
        {"nothing blends and the overlay is off",
         [](OverlayConfig& c, FakeSystem& s) {
             c.enabled = false;
             s.compositing = false;
             s.shapes = false;
         },
         "Overlay is turned off"},
    };
    for (const ReasonCase& c : cases) {
        // Each row starts from copies of the fixture's system and config and a fresh Overlay, so
        // rows don't affect each other, and gets a single tick at 100 ms.
        FakeSystem system_copy = system;
        Overlay fresh;
        fresh.overlay_window = kOverlayWindow;
        OverlayConfig cfg = config;
        c.arrange(cfg, system_copy);
        replace_overlay_config(fresh, cfg);
        RecordingWindowOps ops;
        RecordingEventSink sink;
        OverlayWatcher watcher(fresh, system_copy, ops, sink, start);
        watcher.tick(start + 100ms);
        const OverlayStatus result = read_overlay_status(fresh);
        EXPECT_EQ(result.hidden_reason, c.reason) << c.name;
        // Visibility must be exactly the absence of a reason.
        EXPECT_EQ(result.visible, !c.reason) << c.name;
    }
}

TEST_F(WatcherTest, OnAWaylandSessionHidesWhileNoXWindowIsInFrontAndShowsAtTheNextTick) {
    system.session = DesktopSession::wayland;
    tick();
    // The first show and its status event are discarded so that only the change is compared.
    windows.take();
    events.sent.clear();

    system.foreground = 0;  // a native Wayland window took the focus
    tick();
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"hide 7"}));
    ASSERT_EQ(events.sent.size(), 1u);
    EXPECT_EQ(events.sent[0].payload.dump(),
              R"({"visible":false,"enabled":true,"foreground":"","monitor":0,)"
              R"("hiddenReason":"No app Tarvex can see is in front",)"
              R"("elevated":false,"fullscreen":false})");
    tick(3);
    // While it stays hidden, no further window calls are made.
    EXPECT_TRUE(windows.take().empty());

    system.foreground = kGameWindow;  // back to the game through XWayland
    tick();
    // Coming back needs no capture call again; the placement still comes before the show.
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"place 7 704 284", "show 7"}));
    EXPECT_TRUE(status().visible);
    EXPECT_EQ(status().foreground, "game.exe");
}

TEST_F(WatcherTest, CutsTheOverlayToItsDrawingWhileNothingBlendsItAndBeforeItShows) {
    // Blended from the start: the window stays whole and nothing is said about it.
    tick();
    EXPECT_EQ(windows.take(),
              (std::vector<std::string>{"capture 7 off", "place 7 704 284", "show 7"}));

    // The compositing manager stops.
    system.compositing = false;
    tick();
    // Losing compositing cuts the overlay without hiding it, and the cut is issued once, not on
    // every tick.
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"cut 7 on"}));
    tick(3);
    EXPECT_TRUE(windows.take().empty());
    EXPECT_TRUE(status().visible);

    // It runs again.
    system.compositing = true;
    tick();
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"cut 7 off"}));

    // A game that asks the manager to stop blending comes in front, hidden a while: the
    // overlay is cut before it shows over it, and whole again once it is gone.
    system.cursor = true;
    config.hide_with_cursor = true;
    configure();
    // Two ticks with the pointer showing hide the overlay.
    tick(2);
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"hide 7"}));
    system.cursor = false;
    system.put_in_front(80, kGamePid, kPrimary);
    system.windows[80].bypasses_compositing = true;
    tick();
    // The cut is applied before the placement and the show, so the overlay never appears whole
    // over the bypassing window.
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"cut 7 on", "place 7 704 284", "show 7"}));
    system.foreground = kGameWindow;
    tick();
    // Back over the normal game window the cut is undone. The position is unchanged, so no
    // placement call is made.
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"cut 7 off"}));
    EXPECT_TRUE(status().visible);
}

TEST_F(WatcherTest, FullscreenIsReportedOnlyForAnotherProgramFillingItsMonitor) {
    system.put_in_front(kGameWindow, kGamePid, kPrimary);
    tick();
    EXPECT_TRUE(status().fullscreen);
    system.foreground = kMainWindow;
    // The main window fills the primary monitor but belongs to this program, so fullscreen stays
    // false.
    system.windows[kMainWindow].client = kPrimary;
    system.windows[kMainWindow].frame = kPrimary;
    tick();
    EXPECT_FALSE(status().fullscreen);
}

TEST_F(WatcherTest, PointerMustShowForTwoTicksInARowToHide) {
    config.hide_with_cursor = true;
    configure();
    system.cursor = true;
    tick();
    // One tick with the pointer showing is not enough to hide.
    EXPECT_TRUE(status().visible);
    tick();
    EXPECT_EQ(status().hidden_reason, "The mouse pointer is showing");
    system.cursor = false;
    tick();
    // A single tick without the pointer shows the overlay again and restarts the count.
    EXPECT_TRUE(status().visible);
    system.cursor = std::nullopt;  // a failed query counts as showing
    tick(2);
    EXPECT_FALSE(status().visible);
    system.foreground = kMainWindow;  // never over this program's own windows
    tick();
    // Over this program's own window the pointer is ignored. The count doesn't carry past that
    // tick, so one tick back over the game stays visible.
    EXPECT_TRUE(status().visible);
    system.foreground = kGameWindow;
    tick();
    EXPECT_TRUE(status().visible);
}

TEST_F(WatcherTest, ChoosesTheMonitorAndItsIndex) {
    struct Case {
        std::int32_t monitor;
        ScreenRect game;
        std::uint64_t index;
        std::string place;
    };
    // Monitor -1 follows the game. On the second monitor {1920,0,3200,1024}, the centre (2560,
    // 512) minus 256 gives (2304, 256). A fixed index that doesn't exist (5, or 2 with two
    // monitors) falls back to index 0, the primary here, even with the game on the second.
    const Case cases[] = {
        {-1, ScreenRect{100, 100, 900, 700}, 0, "place 7 704 284"},
        {-1, ScreenRect{2000, 100, 2800, 700}, 1, "place 7 2304 256"},
        {0, ScreenRect{2000, 100, 2800, 700}, 0, "place 7 704 284"},
        {1, ScreenRect{100, 100, 900, 700}, 1, "place 7 2304 256"},
        {5, ScreenRect{2000, 100, 2800, 700}, 0, "place 7 704 284"},
        {2, ScreenRect{2000, 100, 2800, 700}, 0, "place 7 704 284"},
    };
    for (const Case& c : cases) {
        FakeSystem sys = system;
        sys.put_in_front(kGameWindow, kGamePid, c.game);
        Overlay fresh;
        fresh.overlay_window = kOverlayWindow;
        OverlayConfig cfg = config;
        cfg.monitor = c.monitor;
        replace_overlay_config(fresh, cfg);
        RecordingWindowOps ops;
        RecordingEventSink sink;
        OverlayWatcher watcher(fresh, sys, ops, sink, start);
        watcher.tick(start + 100ms);
        EXPECT_EQ(read_overlay_status(fresh).monitor, c.index) << c.monitor;
        ASSERT_GE(ops.calls.size(), 2u);
        // calls[0] is the capture call, so calls[1] is the first placement.
        EXPECT_EQ(ops.calls[1], c.place) << c.monitor;
    }
}

TEST_F(WatcherTest, AutomaticMonitorFallsBackToThePrimary) {
    // The primary is listed second here, so with nothing in front the automatic choice reports
    // index 1.
    system.monitor_list = {MonitorInfo{kSecond, false}, MonitorInfo{kPrimary, true}};
    system.foreground = 0;
    tick();
    EXPECT_EQ(status().monitor, 1u);
    // A window off every monitor still has a nearest one.
    system.put_in_front(kGameWindow, kGamePid, ScreenRect{4000, 0, 4100, 100});
    tick();
    // {4000,0,4100,100} touches neither monitor. kSecond, now at index 0, is the nearest.
    EXPECT_EQ(status().monitor, 0u);
}

TEST_F(WatcherTest, WithoutMonitorsCentresOnTheFallbackPoint) {
    // The only monitor entry is unreadable, so the list is empty. The fallback point yields the
    // same (704, 284) as the 1920 x 1080 primary, and index 0 is reported.
    system.monitor_list = {std::nullopt};
    tick();
    EXPECT_EQ(windows.calls.at(1), "place 7 704 284");
    EXPECT_EQ(status().monitor, 0u);
}

TEST_F(WatcherTest, CentresOnTheWindowOnlyWhenAskedAndItsCentreIsOnTheMonitor) {
    config.center = "window";
    config.monitor = 0;
    configure();
    // The centre is ((100+501)/2, (100+301)/2) = (300, 200); minus 256 that gives (44, -56).
    system.put_in_front(kGameWindow, kGamePid, ScreenRect{100, 100, 501, 301});  // centre 300, 200
    tick();
    EXPECT_EQ(windows.take().at(1), "place 7 44 -56");

    // Centre (2200, 200) is not on the chosen monitor 0.
    system.put_in_front(kGameWindow, kGamePid, ScreenRect{2000, 100, 2401, 301});
    tick();
    // Off the chosen monitor the placement returns to the monitor centre. The overlay is already
    // shown, so the placement is the only call.
    EXPECT_EQ(windows.take().at(0), "place 7 704 284");

    system.foreground = kMainWindow;  // own window: the monitor's centre
    tick();
    // The position is the same as before and the one-second refresh isn't due, so no call is made.
    EXPECT_TRUE(windows.take().empty());

    // The centre mode is matched exactly: "Window" is not "window", so the monitor centre stays
    // and nothing moves.
    config.center = "Window";
    configure();
    system.put_in_front(kGameWindow, kGamePid, ScreenRect{100, 100, 501, 301});
    tick();
    EXPECT_TRUE(windows.take().empty());  // still the monitor's centre
}

TEST_F(WatcherTest, PositionAddsNudgeAndOffsetsAndUsesTheHalfSize) {
    store_nudge(overlay, 10, -20);
    config.offset_x = 3;
    config.offset_y = 4;
    configure();
    system.windows[kOverlayWindow].frame = ScreenRect{0, 0, 301, 201};
    tick();
    EXPECT_EQ(windows.take().at(1), "place 7 823 424");  // 960+10-150+3, 540-20-100+4

    system.windows[kOverlayWindow].frame = std::nullopt;  // size unreadable: 256 x 256
    tick();
    // With the size unreadable, the half used is 256 each way: 960+10-256+3 = 717 and 540-20-256+4
    // = 268.
    EXPECT_EQ(windows.take().at(0), "place 7 717 268");

    store_nudge(overlay, 10, -4000);
    config.offset_x = INT32_MAX;
    config.offset_y = INT32_MIN;
    configure();
    tick();
    // The sums are clamped to the 32-bit range rather than wrapping: 960+10-256+INT32_MAX and
    // 540-4000-256+INT32_MIN.
    EXPECT_EQ(windows.take().at(0), "place 7 2147483647 -2147483648");
}

TEST_F(WatcherTest, BrokenNudgeLockPlacesWithoutNudge) {
    store_nudge(overlay, 100, 100);
    // Throwing inside the nudge lock's section breaks it. Placement then uses no nudge, so the
    // 100, 100 stored before is ignored.
    EXPECT_THROW(overlay.nudge.with([](NudgeOffset&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    tick();
    EXPECT_EQ(windows.calls.at(1), "place 7 704 284");
}

TEST_F(WatcherTest, AtRestThePlacementIsRefreshedOncePerSecond) {
    tick();
    windows.take();
    // Thirty ticks are three seconds at rest, so the unchanged placement is resent three times,
    // once a second.
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ(windows.take(), std::vector<std::string>(3, "place 7 704 284"));

    store_nudge(overlay, 1, 0);  // a move is placed at once
    tick();
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"place 7 705 284"}));
}

TEST_F(WatcherTest, ShowingAgainAtTheSamePositionPlacesAndShowsAgain) {
    tick();
    windows.take();
    toggle_overlay_enabled(overlay);
    tick(3);
    // Hiding issues one call, not one per tick.
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"hide 7"}));
    toggle_overlay_enabled(overlay);
    tick();
    // Showing again places first, even at the position already used.
    EXPECT_EQ(windows.take(), (std::vector<std::string>{"place 7 704 284", "show 7"}));
}

TEST_F(WatcherTest, CaptureSettingIsAppliedOncePerChange) {
    tick(2);
    config.hide_from_capture = true;
    configure();
    tick(2);
    config.hide_from_capture = false;
    configure();
    tick(2);
    std::vector<std::string> capture_calls;
    for (const std::string& call : windows.calls) {
        if (call.starts_with("capture"))
            capture_calls.push_back(call);
    }
    // Capture is set on the first tick, then again only when hide_from_capture changes.
    EXPECT_EQ(capture_calls,
              (std::vector<std::string>{"capture 7 off", "capture 7 on", "capture 7 off"}));
}

TEST_F(WatcherTest, InGameReportAfterThirtySecondsOfVisibleTimeInTotalOnce) {
    // 150 visible periods over the game count 15 s toward the report.
    tick(150);
    toggle_overlay_enabled(overlay);
    tick(50);  // hidden: does not count
    toggle_overlay_enabled(overlay);
    system.foreground = kMainWindow;
    tick(50);  // own window: does not count
    system.windows[kGameWindow].pid = kUnknownPid;
    system.foreground = kGameWindow;
    tick(50);  // unknown name: does not count
    system.windows[kGameWindow].pid = kGamePid;
    // With the first 150, these 149 make 299 counted periods. The next tick is the 300th, 30 s,
    // and sends the report.
    tick(149);
    EXPECT_TRUE(events.named("tarvex://in-game").empty());
    tick();
    const auto reports = events.named("tarvex://in-game");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].label, "main");
    EXPECT_EQ(reports[0].payload, Json("game.exe"));
    // The report is sent only once.
    tick(400);
    EXPECT_EQ(events.named("tarvex://in-game").size(), 1u);
}

TEST_F(WatcherTest, StatusIsPublishedOnlyOnChange) {
    system.elevated = true;
    tick(3);
    // Three ticks with the same status publish it once; the elevated flag comes from the system.
    ASSERT_EQ(events.named("tarvex://overlay-status").size(), 1u);
    EXPECT_TRUE(status().elevated);
    config.monitor = 1;
    configure();
    tick(2);
    // A changed monitor choice changes the status, so it is published again.
    EXPECT_EQ(events.named("tarvex://overlay-status").size(), 2u);
    EXPECT_EQ(status().monitor, 1u);
}

TEST_F(WatcherTest, BrokenStatusLockPublishesNothing) {
    // With the status lock broken, the status can't be written and nothing is published, yet the
    // window is still handled.
    EXPECT_THROW(overlay.status.with([](OverlayStatus&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    tick(2);
    EXPECT_TRUE(events.named("tarvex://overlay-status").empty());
    EXPECT_FALSE(windows.calls.empty());  // the window is still placed
}

TEST_F(WatcherTest, BrokenConfigLockHidesAsTurnedOff) {
    // An unreadable config counts as turned off.
    EXPECT_THROW(overlay.config.with([](OverlayConfig&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    tick();
    EXPECT_EQ(status().hidden_reason, "Overlay is turned off");
}

// The thread's loop on the fake clock: each wait ends at its deadline, or earlier at the
// next of `changes` (a change of the desktop or of the overlay state). Returns the
// number of ticks.
class WatcherPaceTest : public WatcherTest {
  protected:
    using Clock = OverlayWatcher::Clock;

    // changes are offsets from start and must be in ascending order. When the next wake lies past
    // the end, now jumps to the end and any later changes are dropped.
    int run_for(std::chrono::milliseconds duration, std::vector<Clock::duration> changes = {}) {
        const Clock::time_point end = now + duration;
        int ticks = 0;
        for (;;) {
            // The timers are read once, before the tick, and the same value that chose the
            // deadline is handed to pace.tick.
            const WatcherTimers timers = watcher().timers();
            const std::optional<Clock::time_point> deadline = pace.deadline(timers);
            Clock::time_point next = deadline.value_or(Clock::time_point::max());
            bool changed = false;
            // Using <= means a change that falls on the deadline itself is ticked as a change.
            if (!changes.empty() && start + changes.front() <= next) {
                next = start + changes.front();
                changes.erase(changes.begin());
                changed = true;
            }
            if (next > end) {
                now = end;
                return ticks;
            }
            now = next;
            pace.tick(watcher(), timers, now, changed);
            ++ticks;
        }
    }

    // Timers for a watcher at rest: no tick every period, only the placement refresh and the
    // in-game countdown, when set.
    static WatcherTimers resting(std::optional<Clock::time_point> placement_refresh,
                                 std::optional<std::chrono::milliseconds> in_game_left) {
        return {.every_period = false,
                .placement_refresh = placement_refresh,
                .in_game_left = in_game_left};
    }

    // The pace counts from the same start as the watcher.
    WatcherPace pace{start};
};

TEST_F(WatcherPaceTest, TimersSayWhenTheNextTickIsDue) {
    EXPECT_EQ(watcher().timers(), WatcherTimers{});  // every period until the first tick
    tick();
    // Shown over the game: the placement refresh and the in-game report are due.
    EXPECT_EQ(watcher().timers(), resting(now + 1s, 29900ms));
    system.foreground = kMainWindow;
    tick();
    // The refresh stays at the earlier placement's time plus a second, because the own window gets
    // the same position. The in-game countdown stops.
    EXPECT_EQ(watcher().timers(), resting(now - 100ms + 1s, std::nullopt));
    toggle_overlay_enabled(overlay);
    tick();
    // Hidden, nothing is due.
    EXPECT_EQ(watcher().timers(), resting(std::nullopt, std::nullopt));
    // The pointer clock counts every period until it hides the overlay.
    toggle_overlay_enabled(overlay);
    config.hide_with_cursor = true;
    configure();
    system.foreground = kGameWindow;
    system.cursor = true;
    tick();
    // While the pointer shows, the watcher needs a tick every period to count it.
    EXPECT_TRUE(watcher().timers().every_period);
    tick();
    EXPECT_EQ(status().hidden_reason, "The mouse pointer is showing");
    EXPECT_EQ(watcher().timers(), resting(std::nullopt, std::nullopt));
}

TEST_F(WatcherPaceTest, WakesForTimersAndChangesAndNothingElse) {
    // Shown over the game: one tick a second, each refreshing the placement.
    EXPECT_EQ(run_for(10100ms), 11);
    EXPECT_EQ(windows.take(), (std::vector<std::string>{
                                  "capture 7 off", "place 7 704 284", "show 7", "place 7 704 284",
                                  "place 7 704 284", "place 7 704 284", "place 7 704 284",
                                  "place 7 704 284", "place 7 704 284", "place 7 704 284",
                                  "place 7 704 284", "place 7 704 284", "place 7 704 284"}));
    // A tick at a timer with no change since reads nothing from the system.
    const int probes = system.foreground_queries;
    run_for(5s);
    // A refresh re-sends the placement without probing the foreground.
    EXPECT_EQ(system.foreground_queries, probes);

    // A change is seen at once; hidden, nothing is due at all.
    toggle_overlay_enabled(overlay);
    // A change 30 ms in wakes the loop at once, and that tick hides the overlay. Nothing is due
    // afterwards, so 60 s pass without a tick.
    EXPECT_EQ(run_for(60s, {now - start + 30ms}), 1);
    EXPECT_EQ(windows.take().back(), "hide 7");
    EXPECT_EQ(pace.deadline(watcher().timers()), std::nullopt);
    EXPECT_EQ(run_for(60s), 0);
}

TEST_F(WatcherPaceTest, ClocksCountThePeriodsNotTheTicks) {
    config.hide_with_cursor = true;
    configure();
    run_for(1s);
    // The pointer flickers into view again and again within one period: still shown.
    system.cursor = true;
    const auto at = now - start;
    // Six changes inside one 90 ms span fall within one period, so they count as one period with
    // the pointer showing, not six.
    run_for(90ms, {at + 10ms, at + 20ms, at + 30ms, at + 40ms, at + 50ms, at + 60ms});
    EXPECT_TRUE(status().visible);
    // Two periods in a row with the pointer showing hide the overlay, as before.
    run_for(100ms);
    EXPECT_TRUE(status().visible);
    run_for(100ms);
    EXPECT_EQ(status().hidden_reason, "The mouse pointer is showing");
}

TEST_F(WatcherPaceTest, InGameReportComesAfterThirtySecondsOfRestWithFewTicks) {
    // A tick every period reports at the 300th, 30 s after the start: so does this,
    // with a tick a second for the placement.
    const int ticks = run_for(30s - 1ms);
    // At rest only the one-second refreshes wake the loop, yet the countdown still ends exactly at
    // 30 s.
    EXPECT_LE(ticks, 31);
    EXPECT_TRUE(events.named("tarvex://in-game").empty());
    run_for(1ms);
    EXPECT_EQ(events.named("tarvex://in-game").size(), 1u);
    EXPECT_EQ(watcher().timers().in_game_left, std::nullopt);
}

TEST_F(WatcherPaceTest, SleptPeriodsCountForWhatWasInFront) {
    // 20 s over the game, then this program in front for 20 s, then the game again:
    // 10 s more of it complete the 30 s.
    run_for(20s - 50ms, {});
    system.foreground = kMainWindow;
    // The change at now makes the switch to the main window seen at once. The periods slept
    // through afterwards count for the main window, not for the game.
    run_for(20s, {now - start});
    system.foreground = kGameWindow;
    run_for(10s - 100ms, {now - start});
    EXPECT_TRUE(events.named("tarvex://in-game").empty());
    // These last 150 ms complete the game's 30 s.
    run_for(100ms + 50ms);
    EXPECT_EQ(events.named("tarvex://in-game").size(), 1u);
}

}  // namespace
}  // namespace tarvex
