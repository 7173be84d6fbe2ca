#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "app/arcade_commands.h"
#include "app_fixture.h"

namespace tarvex::testing {
namespace {

using namespace std::chrono_literals;

constexpr WindowHandle kGame = 0x600001;
constexpr WindowHandle kOther = 0x700001;
constexpr WindowHandle kMain = 0x800001;
constexpr std::uint32_t kGamePid = 2000;
constexpr ScreenRect kLeftMonitor{0, 0, 1920, 1080};
constexpr ScreenRect kRightMonitor{1920, 0, 3840, 1080};
constexpr WindowHandle kArcade = 0x4200001;  // what the fake host hands out

// The arcade on the fake host over two monitors, the primary one on the left and the
// game on the right. Opens and closes are queued until run() plays the event loop.
struct Arcade : AppFixture {
    ArcadeWindow arcade{host, system};

    Arcade() {
        system.monitor_list = {MonitorInfo{kRightMonitor, false}, MonitorInfo{kLeftMonitor, true}};
        system.windows[kGame] = {kGamePid, false, ScreenRect{2000, 100, 3000, 900},
                                 ScreenRect{2000, 100, 3000, 900}};
        system.windows[kOther] = {kGamePid, false, ScreenRect{10, 10, 500, 500},
                                  ScreenRect{10, 10, 500, 500}};
        system.windows[kMain] = {system.own_pid, false, ScreenRect{100, 100, 900, 700},
                                 ScreenRect{100, 100, 900, 700}};
        register_arcade_commands(table, app, arcade);
    }

    // Runs what is queued on the event loop; returns the host calls it made.
    std::vector<std::string> run() {
        host.calls.clear();
        host.run_pending();
        return std::exchange(host.calls, {});
    }

    std::vector<std::string> arcade_events() {
        std::vector<std::string> seen;
        for (const auto& sent : host.emitted)
            seen.push_back(sent.label + " " + sent.event + " " + sent.payload.dump());
        return seen;
    }

    bool open() const { return host.windows.contains("arcade"); }

    // A task command as the host runs it: its body on a worker, which waits for the
    // event loop this thread plays meanwhile.
    CommandResult run_task(const std::string& command, const std::string& window = "main") {
        const Command* found = table.find(command);
        EXPECT_NE(found, nullptr);
        auto answer = std::async(std::launch::async,
                                 [&] { return run_command(*found, call(command, "{}", window)); });
        while (answer.wait_for(1ms) != std::future_status::ready)
            host.run_pending();
        return answer.get();
    }
};

TEST_F(Arcade, OpensCentredOnTheMonitorOfTheWindowInFrontAndTakesTheFocus) {
    std::future<HostStatus> opened = arcade.open(kGame);
    EXPECT_EQ(host.created.size(), 0u);  // nothing happens off the event loop
    EXPECT_EQ(run(),
              (std::vector<std::string>{
                  "create_window arcade", "native_handle arcade", "set_inner_size arcade 720x720",
                  "outer_physical_size arcade", "move arcade 2520,180", "always_on_top arcade on",
                  "owner arcade 6291457", "show arcade", "focus arcade"}));
    EXPECT_EQ(opened.get(), std::nullopt);
    EXPECT_EQ(arcade_events(), (std::vector<std::string>{"arcade tarvex://arcade-open null"}));
    EXPECT_EQ(arcade.arcade_window_handle(), kArcade);
    EXPECT_EQ(arcade.previous_foreground(), kGame);

    ASSERT_EQ(host.created.size(), 1u);
    const WindowSpec& spec = host.created[0];
    EXPECT_EQ(spec.label, "arcade");
    EXPECT_EQ(spec.page, "index.html?arcade=1");
    EXPECT_EQ(spec.title, "Tarvex Arcade");
    EXPECT_TRUE(spec.transparent);
    EXPECT_FALSE(spec.decorations);
    EXPECT_TRUE(spec.always_on_top);
    EXPECT_TRUE(spec.skip_taskbar);
    EXPECT_FALSE(spec.shadow);
    EXPECT_FALSE(spec.resizable);
    EXPECT_FALSE(spec.visible);
    EXPECT_TRUE(spec.focused);
}

TEST(ArcadePlacement, CentresTheOuterSizeOnTheMonitor) {
    struct Case {
        ScreenRect monitor;
        PixelSize outer;
        std::pair<std::int32_t, std::int32_t> corner;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {720, 720}, {600, 180}},
        {{-1920, 0, 0, 1080}, {720, 720}, {-1320, 180}},
        {{0, 0, 1919, 1080}, {720, 720}, {599, 180}},      // centre 959
        {{0, 0, 1920, 1080}, {1080, 1080}, {420, 0}},      // 720 logical at 150 %
        {{-1921, -5, 0, 1080}, {721, 721}, {-1321, 177}},  // halves truncate toward zero
        {{0, 0, 640, 480}, {720, 720}, {-40, -120}},       // larger than its monitor
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centred_on(c.monitor, c.outer), c.corner)
            << c.monitor.left << "," << c.monitor.top << " " << c.outer.width;
    }
}

TEST_F(Arcade, CentresTheOuterSizeTheHostReports) {
    host.outer_size = {1080, 1080};  // 720 logical pixels at a scale of 150 %
    arcade.open(kGame);
    const std::vector<std::string> calls = run();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "move arcade 2340,0"), calls.end());
}

TEST_F(Arcade, FallsBackToThePrimaryMonitorAndOtherwiseStaysWhereTheHostPutIt) {
    struct Case {
        const char* name;
        WindowHandle previous;
        std::vector<std::optional<MonitorInfo>> monitors;
        std::optional<ScreenRect> expected;
    };
    const std::optional<MonitorInfo> right{{kRightMonitor, false}};
    const std::optional<MonitorInfo> left_primary{{kLeftMonitor, true}};
    const std::optional<MonitorInfo> left{{kLeftMonitor, false}};
    const Case cases[] = {
        {"the previous window's monitor", kGame, {right, left_primary}, kRightMonitor},
        {"no previous window", 0, {right, left_primary}, kLeftMonitor},
        {"a previous window that is gone", 0x999, {right, left_primary}, kLeftMonitor},
        {"an unreadable monitor is skipped", 0, {std::nullopt, left_primary}, kLeftMonitor},
        {"no primary monitor", 0, {right, left}, std::nullopt},
        {"no monitors at all", kGame, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        system.monitor_list = c.monitors;
        EXPECT_EQ(arcade_monitor(system, c.previous), c.expected) << c.name;
    }

    system.monitor_list = {right, left};
    arcade.open(0);
    const std::vector<std::string> calls = run();
    EXPECT_EQ(std::find_if(calls.begin(), calls.end(),
                           [](const std::string& call) { return call.starts_with("move"); }),
              calls.end());
    EXPECT_EQ(calls.back(), "focus arcade");
}

TEST_F(Arcade, AnOpenArcadeIsReusedAndOnlyTheLatestPreviousWindowIsRefocused) {
    arcade.open(kGame);
    run();
    arcade.open(kOther);
    EXPECT_EQ(run(), (std::vector<std::string>{"set_inner_size arcade 720x720",
                                               "outer_physical_size arcade", "move arcade 600,180",
                                               "always_on_top arcade on", "owner arcade 7340033",
                                               "show arcade", "focus arcade"}));
    EXPECT_EQ(host.created.size(), 1u);
    EXPECT_EQ(arcade.arcade_window_handle(), kArcade);
    EXPECT_EQ(arcade_events().size(), 2u);  // every completed open tells the page

    arcade.close();
    EXPECT_EQ(run(), (std::vector<std::string>{"hide arcade", "destroy arcade",
                                               "activate " + std::to_string(kOther)}));
    EXPECT_EQ(arcade.arcade_window_handle(), 0u);
    EXPECT_EQ(arcade.previous_foreground(), 0u);
    EXPECT_FALSE(open());

    // Each open after a close builds a new window (a fresh page).
    host.next_handle = kArcade + 1;
    arcade.open(kGame);
    run();
    EXPECT_EQ(host.created.size(), 2u);
    EXPECT_EQ(arcade.arcade_window_handle(), kArcade + 1);
}

TEST_F(Arcade, ClosingRefocusesWhateverWasStoredEvenWithoutAWindow) {
    // Nothing to refocus after an open over no window.
    arcade.open(0);
    run();
    arcade.close();
    EXPECT_EQ(run(), (std::vector<std::string>{"hide arcade", "destroy arcade"}));

    // A window that went away on its own: the values are cleared and the game refocused.
    arcade.open(kGame);
    run();
    host.windows.erase("arcade");
    arcade.close();
    EXPECT_EQ(run(), (std::vector<std::string>{"activate " + std::to_string(kGame)}));
    EXPECT_EQ(arcade.arcade_window_handle(), 0u);

    // A second close has nothing left to do.
    arcade.close();
    EXPECT_TRUE(run().empty());
}

TEST_F(Arcade, AWindowThatCannotBeBuiltLeavesEverythingAsItWas) {
    arcade.open(kGame);
    run();
    host.windows.erase("arcade");  // closed behind the arcade's back
    host.failing["create_window"] = "no display";
    std::future<HostStatus> opened = arcade.open(kOther);
    EXPECT_EQ(run(), (std::vector<std::string>{"create_window arcade"}));
    EXPECT_EQ(opened.get(), HostStatus("no display"));
    EXPECT_EQ(arcade.arcade_window_handle(), kArcade);
    EXPECT_EQ(arcade.previous_foreground(), kGame);
    EXPECT_EQ(arcade_events().size(), 1u);
}

TEST_F(Arcade, EachFailingStepIsSkippedAndTheOpenGoesOn) {
    const std::vector<std::string> all = {
        "create_window arcade",       "native_handle arcade", "set_inner_size arcade 720x720",
        "outer_physical_size arcade", "move arcade 2520,180", "always_on_top arcade on",
        "owner arcade 6291457",       "show arcade",          "focus arcade"};
    for (const char* failing : {"native_handle", "set_inner_size", "outer_physical_size", "move",
                                "always_on_top", "owner", "show", "focus"}) {
        host.failing = {{failing, "failed"}};
        host.emitted.clear();
        std::future<HostStatus> opened = arcade.open(kGame);
        std::vector<std::string> expected = all;
        if (std::string(failing) == "outer_physical_size")
            std::erase(expected, "move arcade 2520,180");  // no size, no move
        EXPECT_EQ(run(), expected) << failing;
        EXPECT_EQ(opened.get(), std::nullopt) << failing;
        EXPECT_EQ(arcade_events().size(), 1u) << failing;
        // Without a handle the poller cannot recognise the arcade in front.
        EXPECT_EQ(arcade.arcade_window_handle(),
                  std::string(failing) == "native_handle" ? 0u : kArcade)
            << failing;
        arcade.close();
        run();
    }
    // Hide and destroy failing on close still clear the values and refocus.
    arcade.open(kGame);
    run();
    host.failing = {{"hide", "failed"}, {"destroy", "failed"}};
    arcade.close();
    EXPECT_EQ(run().back(), "activate " + std::to_string(kGame));
    EXPECT_EQ(arcade.arcade_window_handle(), 0u);
}

// Opens and closes asked for from the poller and from commands before the event loop
// gets to them: each runs whole in order, and after every step the handle names the
// window if and only if there is one.
TEST_F(Arcade, RacingOpensAndClosesRunWholeInOrder) {
    struct Case {
        const char* name;
        std::vector<WindowHandle> requests;  // a window to open over, or 0 for a close
        std::size_t windows_built;
        bool open_at_end;
        WindowHandle previous_at_end;
        std::vector<std::string> refocused;
    };
    constexpr WindowHandle kClose = 0;
    const std::string game = "activate " + std::to_string(kGame);
    const Case cases[] = {
        {"the arcade key twice fast", {kGame, kGame}, 1, true, kGame, {}},
        {"open then close", {kGame, kClose}, 1, false, 0, {game}},
        {"close then open", {kClose, kGame}, 1, true, kGame, {}},
        {"open, close, open", {kGame, kClose, kOther}, 2, true, kOther, {game}},
        {"open then two closes", {kGame, kClose, kClose}, 1, false, 0, {game}},
        {"two opens then a close",
         {kGame, kOther, kClose},
         1,
         false,
         0,
         {"activate " + std::to_string(kOther)}},
    };
    for (const Case& c : cases) {
        host.created.clear();
        host.calls.clear();
        for (const WindowHandle request : c.requests) {
            if (request == kClose)
                arcade.close_arcade_window();
            else
                arcade.open_arcade_window(request);
        }
        std::vector<std::string> refocused;
        host.calls.clear();
        while (host.run_next()) {
            EXPECT_EQ(open(), arcade.arcade_window_handle() != 0) << c.name;
        }
        for (const std::string& call : host.calls) {
            if (call.starts_with("activate"))
                refocused.push_back(call);
        }
        EXPECT_EQ(host.created.size(), c.windows_built) << c.name;
        EXPECT_EQ(open(), c.open_at_end) << c.name;
        EXPECT_EQ(arcade.previous_foreground(), c.previous_at_end) << c.name;
        EXPECT_EQ(refocused, c.refocused) << c.name;
        // Back to closed, refocusing nothing, for the next case.
        host.windows.erase("arcade");
        arcade.close();
        run();
        ASSERT_EQ(arcade.previous_foreground(), 0u);
    }
}

TEST_F(Arcade, AWindowClosedFromOutsideClosesLikeTheArcadeKey) {
    arcade.open(kGame);
    run();
    EXPECT_FALSE(arcade.close_requested("main"));
    EXPECT_EQ(host.pending(), 0u);
    // The window manager's close: the window is kept until the close runs.
    EXPECT_TRUE(arcade.close_requested("arcade"));
    EXPECT_TRUE(open());
    EXPECT_EQ(run(), (std::vector<std::string>{"hide arcade", "destroy arcade",
                                               "activate " + std::to_string(kGame)}));
    EXPECT_EQ(arcade.arcade_window_handle(), 0u);

    // Destroyed by another program: the host has dropped it already.
    arcade.open(kGame);
    run();
    host.windows.erase("arcade");
    EXPECT_TRUE(arcade.close_requested("arcade"));
    EXPECT_EQ(run(), (std::vector<std::string>{"activate " + std::to_string(kGame)}));
    EXPECT_EQ(arcade.arcade_window_handle(), 0u);
}

TEST_F(Arcade, CommandsOpenOverTheWindowInFrontAndCloseFromAnyWindow) {
    // From the main window, the main window is in front: closing brings it back.
    system.foreground = kMain;
    EXPECT_EQ(value_of(run_task("arcade_open")), Json(nullptr));
    EXPECT_TRUE(open());
    EXPECT_EQ(arcade.previous_foreground(), kMain);
    EXPECT_EQ(value_of(run_task("arcade_close", "arcade")), Json(nullptr));
    EXPECT_FALSE(open());
    EXPECT_EQ(host.calls.back(), "activate " + std::to_string(kMain));

    // Nothing in front: opened over nothing, and nothing refocused.
    system.foreground = 0;
    EXPECT_EQ(value_of(run_task("arcade_open")), Json(nullptr));
    EXPECT_EQ(arcade.previous_foreground(), 0u);
    EXPECT_EQ(host.calls.back(), "focus arcade");

    EXPECT_EQ(table.find("arcade_open")->route, Route::task);
    EXPECT_EQ(table.find("arcade_close")->route, Route::task);
}

TEST_F(Arcade, AFailedOpenReachesThePage) {
    system.foreground = kGame;
    host.failing["create_window"] = "the display is gone";
    EXPECT_EQ(error_of(run_task("arcade_open")), "Could not open the arcade: the display is gone");
    EXPECT_FALSE(open());
    EXPECT_EQ(arcade.previous_foreground(), 0u);
}

}  // namespace
}  // namespace tarvex::testing
