// The main road of a user: the real program over a stand-in game on a private desktop
// (Xvfb + openbox + xcompmgr), seen in screenshots of the composited screen and driven
// with XTest key presses, as a player would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "desktop.h"
#include "editor_page.h"
#include "game.h"
#include "main_window.h"
#include "screenshot.h"

namespace tarvex::e2e {
namespace {

// Around the centre of the screen, where the crosshair is drawn; the stand-in game is
// plain white there.
constexpr Box kCentre{kScreenWidth / 2 - 150, kScreenHeight / 2 - 150, kScreenWidth / 2 + 150,
                      kScreenHeight / 2 + 150};

// The fill colours of the first and third built-in crosshairs (green and red crosses).
constexpr Rgb kGreen{0x38, 0xf2, 0x8b};
constexpr Rgb kRed{0xff, 0x3b, 0x4a};
// The arrows of the "Arrows" template of the new-crosshair dialog.
constexpr Rgb kYellow{0xff, 0xe1, 0x4a};

// Default bindings: F7 turns the overlay on and off, Page Up holds move mode.
const std::string kToggleKey = "F7";
const std::string kMoveModeKey = "Prior";
// A crosshair switch bound by the tests: F9 (virtual-key code 120).
const std::string kSwitchKey = "F9";
constexpr int kSwitchCode = 120;

struct MainRoad : ::testing::Test {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;
    std::optional<Game> game;

    std::filesystem::path artifacts() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::filesystem::path(ARTIFACTS_DIR) / info->name();
    }

    void SetUp() override { std::filesystem::remove_all(artifacts()); }

    void start(const std::vector<std::string>& arguments = {}) {
        automation.reset();
        program.emplace(arguments, home.environment(), home.root / "stderr.txt");
        automation.emplace(home.root / "automation.sock");
        ASSERT_TRUE(program_ready(*automation));
    }

    // The stand-in game in front, as the foreground the watcher and the poller see.
    std::uint32_t start_game() {
        game.emplace();
        std::optional<std::uint32_t> window;
        EXPECT_TRUE(eventually([&] { return (window = x.find("stand-in game")).has_value(); }));
        if (!window)
            return 0;
        EXPECT_TRUE(eventually([&] {
            if (x.active_window() == *window)
                return true;
            std::system(("xdotool windowactivate " + std::to_string(*window)).c_str());
            return false;
        }));
        return *window;
    }

    Json state() { return automation->state(); }
    bool settle() { return automation->settle(); }

    Json invoke(const std::string& command, const Json& args = Json::object()) {
        return automation->invoke("main", command, args);
    }

    std::optional<Screenshot> shoot(const std::string& name) {
        // A step polls until its picture shows what it expects; the last one is kept.
        return Screenshot::capture(artifacts() / (name + ".png"));
    }

    // The mean brightness (0 to 255) of an area of the screen once it is painted: once
    // two pictures a moment apart agree.
    std::optional<double> settled_brightness(const std::string& name, const Box& area) {
        std::vector<Rgb> before;
        std::optional<double> brightness;
        eventually([&] {
            const std::optional<Screenshot> shot = shoot(name);
            if (!shot)
                return false;
            std::vector<Rgb> now = shot->pixels(area);
            const bool settled = now == before;
            before = std::move(now);
            if (!settled)
                return false;
            double sum = 0;
            for (const Rgb& c : before)
                sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            brightness = sum / static_cast<double>(before.size());
            return true;
        });
        return brightness;
    }

    // Screenshots until the crosshair of this colour is drawn near the centre (its
    // bounding box), or until it is gone (nullopt) when `present` is false.
    std::optional<Box> wait_crosshair(const std::string& name, Rgb colour, bool present = true) {
        std::optional<Box> box;
        const bool seen = eventually(
            [&] {
                const std::optional<Screenshot> shot = shoot(name);
                if (!shot)
                    return false;
                box = shot->find(colour, kCentre);
                return box.has_value() == present;
            },
            30s);
        EXPECT_TRUE(seen) << name;
        return box;
    }

    // Holds the move-mode key and presses Right and Down until the crosshair has moved
    // both ways (a press the poller missed is repeated); returns the nudge.
    Json nudge_right_and_down() {
        EXPECT_TRUE(settle());
        EXPECT_EQ(std::system(("xdotool keydown " + kMoveModeKey).c_str()), 0);
        EXPECT_TRUE(eventually([&] {
            const Json nudge = state()["nudge"];
            if (nudge["x"].get<int>() <= 0)
                tap("Right");
            if (nudge["y"].get<int>() <= 0)
                tap("Down");
            return state()["nudge"]["x"].get<int>() > 0 && state()["nudge"]["y"].get<int>() > 0;
        }));
        EXPECT_EQ(std::system(("xdotool keyup " + kMoveModeKey).c_str()), 0);
        return state()["nudge"];
    }

    // The game in front with the "Recoil | Cross" built-in active (chosen with a switch
    // key); returns where its idle arms are drawn.
    std::optional<Box> show_recoil_cross() {
        start();
        if (start_game() == 0 || !wait_crosshair("first-start", kGreen))
            return std::nullopt;
        edit_settings("s.hotkeys = {...(s.hotkeys ?? {}), switches: [{id: 'recoil', vk: " +
                      std::to_string(kSwitchCode) +
                      ", mode: 'press', crosshairs: ['builtin-081']}]}");
        if (!settle() || !tap(kSwitchKey)) {
            ADD_FAILURE() << "the switch key could not be pressed";
            return std::nullopt;
        }
        // The recoil cross is green like the first one: wait until it is saved as active
        // (it is published well before that).
        const bool saved = eventually([&] {
            const Json file = invoke("plugin:fs|read_text_file", {{"path", "library.json"}});
            return file.contains("value") &&
                   file["value"].get<std::string>().find("\"activeId\":\"builtin-081\"") !=
                       std::string::npos;
        });
        if (!saved || !settle()) {
            ADD_FAILURE() << "the recoil cross was not saved as active";
            return std::nullopt;
        }
        return wait_crosshair("recoil-idle", kGreen);
    }

    // The stored settings (what the main window saved), or null before the first save.
    Json stored_settings() {
        return automation->eval(
            "main", "return JSON.parse(localStorage.getItem('tarvex.settings.v1') ?? 'null')");
    }

    // What the main window's title bar says about the overlay, and the colour of its dot.
    std::pair<std::string, std::string> title_bar_status() {
        const Json status =
            automation->eval("main",
                             "const s = document.querySelector('.status-summary');"
                             "return s ? [s.textContent, s.dataset.indicator] : ['', ''];");
        return {status[0].get<std::string>(), status[1].get<std::string>()};
    }

    // Changes the stored settings and reloads the main window, which starts from them as
    // it would after a restart; `change` is script that edits the object `s`.
    void edit_settings(const std::string& change) {
        ASSERT_TRUE(settle());
        const std::uint64_t published = state()["configGeneration"].get<std::uint64_t>();
        automation->eval("main",
                         "const key = 'tarvex.settings.v1'; "
                         "const s = JSON.parse(localStorage.getItem(key) ?? '{}'); " +
                             change +
                             "; localStorage.setItem(key, JSON.stringify(s)); "
                             "window.__reloading = true; "
                             "setTimeout(() => location.reload(), 0); return true;");
        ASSERT_TRUE(automation->wait_ready("main", 60s));
        ASSERT_TRUE(main_window_started(*automation));
        // The reloaded page publishes its configuration some time after reading the
        // library; a busy machine can take longer than a settle's quiet spell for that.
        ASSERT_TRUE(eventually(
            [&] { return state()["configGeneration"].get<std::uint64_t>() > published; }));
    }
};

TEST_F(MainRoad, CrosshairOverTheGameFollowsTheKeysAndTheBlockList) {
    start();
    const std::uint32_t game_window = start_game();
    ASSERT_NE(game_window, 0u);

    // The active built-in crosshair, drawn by the overlay page, centred on the monitor.
    const std::optional<Box> shown = wait_crosshair("crosshair-over-game", kGreen);
    ASSERT_TRUE(shown);
    const auto [twice_x, twice_y] = shown->doubled_centre();
    EXPECT_NEAR(twice_x, kScreenWidth, 2) << "left " << shown->left << " right " << shown->right;
    EXPECT_NEAR(twice_y, kScreenHeight, 2) << "top " << shown->top << " bottom " << shown->bottom;

    // Away from the crosshair the overlay is see-through: its corners show the game.
    const std::optional<std::uint32_t> overlay = x.find("Tarvex crosshair");
    ASSERT_TRUE(overlay);
    const auto [left, top] = x.position(*overlay);
    const XWindowFacts facts = x.facts(*overlay);
    const std::optional<Screenshot> shot = shoot("crosshair-over-game");
    ASSERT_TRUE(shot);
    for (const auto& [corner_x, corner_y] :
         {std::pair{left, top}, std::pair{left + facts.width - 1, top + facts.height - 1}}) {
        EXPECT_EQ(shot->at(corner_x, corner_y), kGameWhite)
            << "overlay corner " << corner_x << "," << corner_y;
    }

    // The toggle key turns it off and tells the main window, and back on again.
    automation->eval("main",
                     "window.seen = []; "
                     "await window.__TARVEX__.listen('tarvex://enabled', (v) => seen.push(v));");
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tap(kToggleKey));
    wait_crosshair("toggled-off", kGreen, false);
    EXPECT_EQ(state()["enabled"], false);
    EXPECT_TRUE(eventually([&] { return automation->eval("main", "return seen") == Json{false}; }));
    EXPECT_TRUE(eventually([&] {
        const Json stored = stored_settings();
        return stored.is_object() && stored["overlayEnabled"] == false;
    }));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tap(kToggleKey));
    EXPECT_EQ(wait_crosshair("toggled-on", kGreen), shown);
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main", "return seen") == (Json{false, true});
    }));

    // Move mode: Page Up held, arrows nudge the crosshair a pixel per press.
    const Json nudge = nudge_right_and_down();
    const int dx = nudge["x"].get<int>();
    const int dy = nudge["y"].get<int>();
    const Box moved{shown->left + dx, shown->top + dy, shown->right + dx, shown->bottom + dy};
    std::optional<Box> after;
    EXPECT_TRUE(eventually([&] {
        const std::optional<Screenshot> shot = shoot("nudged");
        after = shot ? shot->find(kGreen, kCentre) : std::nullopt;
        return after == moved;
    })) << "nudge "
        << dx << "," << dy << "; crosshair at " << (after ? after->left : -1) << ","
        << (after ? after->top : -1);
    // The main window keeps the nudge in its settings.
    EXPECT_TRUE(eventually([&] {
        const Json stored = stored_settings();
        return stored.is_object() && stored["nudge"] == nudge;
    }));

    // The game on the block list: the crosshair hides and the status says why.
    edit_settings("s.filterMode = 'blacklist'; s.filter = ['" + kGameName + "']");
    const std::string reason = kGameName + " is on the blocked list";
    EXPECT_TRUE(eventually([&] {
        const Json status = invoke("overlay_status");
        return status.contains("value") && status["value"]["hiddenReason"] == reason &&
               status["value"]["visible"] == false;
    })) << invoke("overlay_status").dump();
    wait_crosshair("blocked", kGreen, false);
}

// The user blocks the game in front from the Apps and games page: the title bar says
// why the crosshair is hidden, and it is gone from the screen until the game is unblocked.
TEST_F(MainRoad, BlockingTheGameFromTheAppsPageHidesTheCrosshair) {
    start();
    ASSERT_NE(start_game(), 0u);
    ASSERT_TRUE(wait_crosshair("apps-before", kGreen));

    ASSERT_TRUE(click_in_main(*automation, ".nav-rail button[aria-label='Settings']"));
    ASSERT_TRUE(click_in_main(*automation, "button", "Configure"));
    ASSERT_TRUE(click_in_main(*automation, "button[aria-label='Add a running app']"));
    ASSERT_TRUE(click_in_main(*automation, ".running-app-name", kGameName))
        << automation->eval("main", "return document.querySelector('.running-apps')?.textContent");
    EXPECT_TRUE(eventually([&] {
        const Json stored = stored_settings();
        return stored.is_object() && stored["filter"] == Json{kGameName};
    }));

    const std::string hidden = "Hidden: " + kGameName + " is on the blocked list";
    EXPECT_TRUE(eventually([&] {
        const auto [text, indicator] = title_bar_status();
        return text.starts_with(hidden) && indicator == "idle";
    })) << title_bar_status().first;
    wait_crosshair("apps-blocked", kGreen, false);

    ASSERT_TRUE(click_in_main(*automation, "button[aria-label='Remove " + kGameName + "']"));
    EXPECT_TRUE(wait_crosshair("apps-unblocked", kGreen));
    EXPECT_TRUE(eventually([&] {
        const auto [text, indicator] = title_bar_status();
        return text.starts_with("Crosshair on") && indicator == "live";
    })) << title_bar_status().first;
}

TEST_F(MainRoad, FireSpreadsTheRecoilCrossWhileHeld) {
    const std::optional<Box> idle = show_recoil_cross();
    ASSERT_TRUE(idle);

    // The fire button (left mouse) held over the game: the arms move out and stay out.
    // A shot taken while they move may hold parts of two frames, so the spread cross is
    // the one two shots in a row agree on.
    ASSERT_EQ(std::system("xdotool mousemove 100 300 mousedown 1"), 0);
    std::optional<Box> spread;
    EXPECT_TRUE(eventually([&] {
        const std::optional<Box> before = spread;
        const std::optional<Screenshot> shot = shoot("recoil-fired");
        spread = shot ? shot->find(kGreen, kCentre) : std::nullopt;
        return spread && spread == before &&
               spread->right - spread->left > idle->right - idle->left &&
               spread->bottom - spread->top > idle->bottom - idle->top;
    }));
    if (spread) {
        EXPECT_EQ(spread->doubled_centre(), idle->doubled_centre());
    }
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
}

// The arms spring back when the button is released, and where they were the game shows
// again (a transparent window must not keep the pixels of earlier frames).
TEST_F(MainRoad, ReleasedFireLeavesNoTrail) {
    const std::optional<Box> idle = show_recoil_cross();
    ASSERT_TRUE(idle);
    ASSERT_EQ(std::system("xdotool mousemove 100 300 mousedown 1"), 0);
    EXPECT_TRUE(eventually([&] {
        const std::optional<Screenshot> shot = shoot("recoil-fired");
        return shot && shot->find(kGreen, kCentre) != idle;
    }));
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    EXPECT_TRUE(eventually([&] {
        const std::optional<Screenshot> shot = shoot("recoil-released");
        return shot && shot->find(kGreen, kCentre) == idle;
    }));
}

// A crosshair can change under the same id and time: the library file of an older
// version holds a built-in as that version drew it, and restoring the built-ins brings
// the preset of today under the same id and time. The overlay draws each as it is.
TEST_F(MainRoad, ABuiltInChangedUnderTheSameIdAndTimeIsRedrawn) {
    start();
    ASSERT_NE(start_game(), 0u);
    ASSERT_TRUE(wait_crosshair("today", kGreen));
    ASSERT_TRUE(settle());
    // The first built-in as published now, and as an older version drew it (in red).
    const Json today = automation->eval(
        "main", "return JSON.parse(localStorage.getItem('tarvex.active.v1')).crosshair");
    ASSERT_EQ(today["id"], "builtin-001");
    Json older = today;
    for (Json& layer : older["layers"])
        layer["fill"]["color"] = "#ff3b4a";
    // The main window starts again from a library file holding it, as after a restart.
    const auto reload_with = [&](const Json& crosshair) {
        const Json library = {
            {"version", 1}, {"crosshairs", Json::array({crosshair})}, {"activeId", "builtin-001"}};
        ASSERT_TRUE(settle());
        ASSERT_EQ(invoke("plugin:fs|write_text_file",
                         {{"path", "library.json"}, {"contents", library.dump()}}),
                  (Json{{"value", nullptr}}));
        automation->eval("main",
                         "window.__reloading = true; setTimeout(() => location.reload(), 0);");
        ASSERT_TRUE(automation->wait_ready("main", 60s));
    };
    reload_with(older);
    ASSERT_TRUE(wait_crosshair("older-version", kRed));
    reload_with(today);
    ASSERT_TRUE(wait_crosshair("restored", kGreen));
    wait_crosshair("restored", kRed, false);
}

TEST_F(MainRoad, RestartKeepsTheLibraryAndTheSettings) {
    start();
    ASSERT_NE(start_game(), 0u);
    ASSERT_TRUE(wait_crosshair("first-start", kGreen));

    // A switch key makes the red cross active: a change of the library, saved to its file.
    edit_settings("s.hotkeys = {...(s.hotkeys ?? {}), switches: [{id: 'red', vk: " +
                  std::to_string(kSwitchCode) + ", mode: 'press', crosshairs: ['builtin-003']}]}");
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tap(kSwitchKey));
    ASSERT_TRUE(wait_crosshair("switched", kRed));
    wait_crosshair("switched", kGreen, false);
    const Json nudge = nudge_right_and_down();

    EXPECT_TRUE(eventually([&] {
        const Json file = invoke("plugin:fs|read_text_file", {{"path", "library.json"}});
        return file.contains("value") && file["value"].get<std::string>().find(
                                             "\"activeId\":\"builtin-003\"") != std::string::npos;
    })) << invoke("plugin:fs|read_text_file", {{"path", "library.json"}}).dump();
    EXPECT_TRUE(eventually([&] {
        const Json stored = stored_settings();
        return stored.is_object() && stored["nudge"] == nudge;
    }));
    std::optional<Box> before;
    std::optional<Screenshot> shot;
    ASSERT_TRUE(eventually([&] {
        shot = shoot("before-restart");
        before = shot ? shot->find(kRed, kCentre) : std::nullopt;
        return before.has_value();
    }));
    const std::vector<Rgb> drawn = shot->pixels(kCentre);

    automation->value({{"op", "tray-menu"}, {"id", "quit"}});
    ASSERT_EQ(program->wait_exit(), 0);

    // The same crosshair at the same place, over the game still in front.
    start({"--minimized"});
    EXPECT_TRUE(eventually([&] { return state()["nudge"] == nudge; }));
    EXPECT_EQ(wait_crosshair("after-restart", kRed), before);
    EXPECT_TRUE(eventually([&] {
        shot = shoot("after-restart");
        return shot && shot->pixels(kCentre) == drawn;
    }));
    EXPECT_EQ(stored_settings()["hotkeys"]["switches"][0]["crosshairs"], Json{"builtin-003"});
}

// The main window shows its theme's background from its first frame: before its page
// paints anything, never the desktop theme's grey nor the web view's white. At a first
// start the default theme's; once the user chose another, that one's from the next start.
TEST_F(MainRoad, TheMainWindowShowsItsThemesBackgroundFromItsFirstFrame) {
    // The window is centred. Four points inside it, clear of its edges, and one of the
    // desktop beside it: the window's points show what it does once they differ from it.
    constexpr int kLeft = (kScreenWidth - 1240) / 2;
    constexpr int kTop = (kScreenHeight - 860) / 2;
    const std::vector<std::pair<int, int>> points = {{10, 10},
                                                     {kLeft + 620, kTop + 430},
                                                     {kLeft + 60, kTop + 800},
                                                     {kLeft + 1160, kTop + 90},
                                                     {kLeft + 1200, kTop + 820}};
    // Whether every inside point of the sample shows `colour` or the desktop. The desktop
    // is whatever its point showed in this sample or an earlier one of the same start: a
    // compositor that has just started repaints the whole screen from black to the
    // desktop's grey, and the sampler may see the window's points before it reaches them.
    std::vector<Rgb> desktop_colours;
    const auto only = [&](const ScreenSampler::Sample& sample, std::optional<Rgb> colour) {
        if (std::find(desktop_colours.begin(), desktop_colours.end(), sample.colours.front()) ==
            desktop_colours.end())
            desktop_colours.push_back(sample.colours.front());
        return std::all_of(sample.colours.begin() + 1, sample.colours.end(), [&](Rgb c) {
            return c == colour || std::find(desktop_colours.begin(), desktop_colours.end(), c) !=
                                      desktop_colours.end();
        });
    };
    const auto check_start = [&](Rgb background, const std::string& theme) {
        desktop_colours.clear();
        // The last run's window is gone from the screen.
        ASSERT_TRUE(eventually([&] {
            ScreenSampler probe(points);
            std::this_thread::sleep_for(20ms);
            const auto samples = probe.stop();
            return !samples.empty() && only(samples.back(), std::nullopt);
        }));
        ScreenSampler sampler(points);
        start();
        ASSERT_EQ(x.position(x.find("Tarvex").value_or(0)), std::pair(kLeft, kTop));
        const Json painted = automation->eval(
            "main",
            "const [paint] = performance.getEntriesByName('first-contentful-paint');"
            "return paint ? performance.timeOrigin + paint.startTime : null;");
        const std::vector<ScreenSampler::Sample> samples = sampler.stop();
        ASSERT_TRUE(painted.is_number()) << theme;
        const auto first_paint = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(static_cast<std::int64_t>(painted.get<double>())));
        int shown = 0;
        std::string seen;
        for (const auto& sample : samples) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(sample.at - first_paint);
            seen += std::to_string(ms.count()) + " ms:";
            for (const Rgb& colour : sample.colours)
                seen += " " + ::testing::PrintToString(colour);
            seen += "\n";
            if (sample.at >= first_paint)
                continue;
            shown += only(sample, std::nullopt) ? 0 : 1;
            EXPECT_TRUE(only(sample, background))
                << theme << ": a frame before the page painted shows another colour";
        }
        // The window showed before its page painted (otherwise this start proves nothing).
        EXPECT_GT(shown, 0) << theme;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << theme << ": the desktop, then the window, by time from the page's "
                          << "first paint:\n"
                          << seen;
        }
    };

    check_start({0x0e, 0x0f, 0x12}, "dark");
    // Only a plain colour is taken, and only from the main window's page.
    EXPECT_EQ(invoke("host.window.set_background", {{"color", "red"}})["error"],
              "a background colour is written #rrggbb, not red");
    EXPECT_TRUE(automation->invoke("overlay", "host.window.set_background", {{"color", "#000000"}})
                    .contains("error"));
    edit_settings("s.theme = 'light'");
    automation->value({{"op", "tray-menu"}, {"id", "quit"}});
    ASSERT_EQ(program->wait_exit(), 0);
    check_start({0xf3, 0xf4, 0xf7}, "light");
}

// GTK's file dialog takes the main window's theme: dark over the dark window, light over
// the light one, whatever the desktop prefers.
TEST_F(MainRoad, TheFileDialogTakesTheThemeOfTheMainWindow) {
    start();
    // The mean brightness (0 to 255) of a patch of the dialog once it has painted it.
    const auto dialog_brightness = [&](const std::string& name) -> std::optional<double> {
        automation->eval("main",
                         "window.__TARVEX__.invoke('import_text_file', {}).catch(() => {}); "
                         "return true;");
        std::optional<std::uint32_t> dialog;
        if (!eventually([&] {
                dialog = x.find("Import a crosshair");
                return dialog && x.active_window() == *dialog;
            }))
            return std::nullopt;
        const auto [left, top] = x.position(*dialog);
        const Box patch{left + 10, top + 10, left + 400, top + 300};
        const std::optional<double> brightness = settled_brightness(name, patch);
        EXPECT_EQ(std::system("xdotool key Escape"), 0);
        EXPECT_TRUE(eventually([&] { return !x.find("Import a crosshair"); })) << name;
        return brightness;
    };

    const std::optional<double> dark = dialog_brightness("dialog-over-dark");
    ASSERT_TRUE(dark);
    EXPECT_LT(*dark, 100) << "over the dark window";
    edit_settings("s.theme = 'light'");
    const std::optional<double> light = dialog_brightness("dialog-over-light");
    ASSERT_TRUE(light);
    EXPECT_GT(*light, 170) << "over the light window";
}

// An XEmbed system tray of the desktop's (trayer), running until destroyed.
class SystemTray {
  public:
    SystemTray() {
        const char* argv[] = {"trayer",      "--edge",  "top",      "--align", "right",
                              "--widthtype", "request", "--height", "24",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~SystemTray() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SystemTray(const SystemTray&) = delete;
    SystemTray& operator=(const SystemTray&) = delete;

    // Whether it still runs: one started while the last is still ending finds the tray
    // taken, and ends.
    bool running() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }

  private:
    pid_t pid_ = -1;
};

// The tray icon enters a system tray, at start and whenever one starts later, without a
// word on the standard error stream; the menu it opens takes the main window's theme,
// dark over the dark window and light over the light one.
TEST_F(MainRoad, TheTrayIconEntersASystemTrayQuietlyAndItsMenuTakesTheMainWindowsTheme) {
    start();
    std::optional<SystemTray> tray;
    const auto start_tray = [&] {
        return eventually([&] {
            if (!tray || !tray->running())
                tray.emplace();
            return state()["trayShown"] == true;
        });
    };
    for (int tray_start = 0; tray_start < 3; ++tray_start) {
        ASSERT_TRUE(start_tray()) << tray_start;
        tray.reset();
        ASSERT_TRUE(eventually([&] { return state()["trayShown"] == false; })) << tray_start;
        // As a desktop's panel starts again, some time after it ended.
        std::this_thread::sleep_for(1s);
    }
    ASSERT_TRUE(start_tray());

    // The mean brightness (0 to 255) of the menu the icon opens, once it has painted it.
    const auto menu_brightness = [&](const std::string& name) -> std::optional<double> {
        const std::optional<std::uint32_t> icon = x.find_tray_icon("Tarvex");
        if (!icon)
            return std::nullopt;
        const auto [left, top] = x.position(*icon);
        const XWindowFacts facts = x.facts(*icon);
        std::system(("xdotool mousemove " + std::to_string(left + facts.width / 2) + " " +
                     std::to_string(top + facts.height / 2) + " click 3")
                        .c_str());
        std::optional<std::uint32_t> menu;
        if (!eventually([&] {
                return (menu = x.find_shown_of_type("_NET_WM_WINDOW_TYPE_POPUP_MENU")).has_value();
            }))
            return std::nullopt;
        const auto [menu_left, menu_top] = x.position(*menu);
        const XWindowFacts menu_facts = x.facts(*menu);
        const Box patch{menu_left + 2, menu_top + 2, menu_left + menu_facts.width - 3,
                        menu_top + menu_facts.height - 3};
        const std::optional<double> brightness = settled_brightness(name, patch);
        EXPECT_EQ(std::system("xdotool key Escape"), 0);
        EXPECT_TRUE(eventually([&] { return !x.facts(*menu).mapped; })) << name;
        return brightness;
    };
    const std::optional<double> dark = menu_brightness("tray-menu-over-dark");
    ASSERT_TRUE(dark);
    EXPECT_LT(*dark, 100) << "over the dark window";
    edit_settings("s.theme = 'light'");
    const std::optional<double> light = menu_brightness("tray-menu-over-light");
    ASSERT_TRUE(light);
    EXPECT_GT(*light, 170) << "over the light window";

    std::ifstream in(home.root / "stderr.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
}

// A crosshair made from a template in the main window, chosen on the library page after
// another one, is the one drawn over the game.
TEST_F(MainRoad, ANewCrosshairFromATemplateIsChosenInTheLibraryAndDrawnOverTheGame) {
    start();
    // The main window is driven through its page, out of the way of the game.
    invoke("host.window.minimize");
    ASSERT_NE(start_game(), 0u);
    ASSERT_TRUE(wait_crosshair("first-built-in", kGreen));
    const auto active_name = [&] {
        return automation->eval("main",
                                "return document.querySelector('.details-title h2')?.textContent");
    };

    // New crosshair, then the Arrows template: first in the library, active, in the editor.
    ASSERT_TRUE(click_in_main(*automation, ".library-head .button.primary"));
    ASSERT_TRUE(click_in_main(*automation, ".template-modal .template:nth-child(7)"));
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main",
                                "return document.querySelector('.app-content').dataset.page") ==
               "editor";
    }));
    ASSERT_TRUE(wait_crosshair("new-arrows", kYellow));

    // Back in the library, the built-in after it is chosen, then the new one again.
    ASSERT_TRUE(click_in_main(*automation, ".nav-rail button[aria-label='Library']"));
    ASSERT_TRUE(click_in_main(*automation, ".card:nth-child(2)"));
    EXPECT_TRUE(eventually([&] { return active_name() != "My arrows"; }));
    ASSERT_TRUE(wait_crosshair("built-in-chosen", kGreen));
    ASSERT_TRUE(click_in_main(*automation, ".card:first-child"));
    EXPECT_TRUE(eventually([&] { return active_name() == "My arrows"; }));
    const std::optional<Box> arrows = wait_crosshair("arrows-chosen", kYellow);
    ASSERT_TRUE(arrows);
    const auto [twice_x, twice_y] = arrows->doubled_centre();
    EXPECT_NEAR(twice_x, kScreenWidth, 3);
    EXPECT_NEAR(twice_y, kScreenHeight, 3);
    EXPECT_TRUE(eventually([&] {
        const Json file = invoke("plugin:fs|read_text_file", {{"path", "library.json"}});
        return file.contains("value") &&
               file["value"].get<std::string>().find("\"name\":\"My arrows\"") != std::string::npos;
    }));
}

// The user binds the toggle to F8 on the Hotkeys page: over the game, F8 now hides the
// crosshair and shows it again.
TEST_F(MainRoad, AToggleKeyBoundOnTheHotkeysPageHidesTheCrosshair) {
    start();
    ASSERT_TRUE(click_in_main(*automation, ".nav-rail button[aria-label='Hotkeys']"));
    ASSERT_TRUE(click_in_main(*automation, "button[aria-label^='Show / hide crosshair']"));
    // The field listens for the next key; the page gets it as the webview hands it over.
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main",
                                "const field = document.querySelector("
                                "\"button[aria-label^='Show / hide crosshair']\");"
                                "if (!field || !field.textContent.includes('Press')) return false;"
                                "window.dispatchEvent(new KeyboardEvent('keydown', "
                                "{ key: 'F8', code: 'F8', bubbles: true, cancelable: true }));"
                                "window.dispatchEvent(new KeyboardEvent('keyup', "
                                "{ key: 'F8', code: 'F8', bubbles: true, cancelable: true }));"
                                "return true;") == true;
    })) << automation->eval("main", "return document.querySelector('.hotkeys-page')?.textContent");
    EXPECT_TRUE(eventually([&] {
        const Json stored = stored_settings();
        return stored.is_object() && stored["hotkeys"]["toggle"] == 119;
    })) << stored_settings().dump();

    ASSERT_NE(start_game(), 0u);
    ASSERT_TRUE(wait_crosshair("bound-before", kGreen));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tap("F8"));
    wait_crosshair("bound-hidden", kGreen, false);
    EXPECT_EQ(state()["enabled"], false);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(tap("F8"));
    EXPECT_TRUE(wait_crosshair("bound-shown", kGreen));
}

// The editor of the main window changes the crosshair drawn over the game: its colour at
// once, and an animation that plays when the fire button is held.
TEST_F(MainRoad, EditorChangesReachTheCrosshairOverTheGame) {
    start();
    ASSERT_NE(start_game(), 0u);
    const std::optional<Box> green = wait_crosshair("before-edit", kGreen);
    ASSERT_TRUE(green);

    ASSERT_EQ(automation->eval("main", editor_page::open()), true);
    ASSERT_EQ(automation->eval("main", editor_page::pick_fill("#ff3b4a")), true);
    const std::optional<Box> red = wait_crosshair("recoloured", kRed);
    wait_crosshair("recoloured", kGreen, false);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->doubled_centre(), green->doubled_centre());

    // "Spread" opens the gap while fire is held.
    ASSERT_EQ(automation->eval("main", editor_page::animate("Spread")), true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(wait_crosshair("animated-idle", kRed), red);
    ASSERT_EQ(std::system("xdotool mousemove 100 300 mousedown 1"), 0);
    std::optional<Box> spread;
    EXPECT_TRUE(eventually([&] {
        const std::optional<Screenshot> shot = shoot("animated-fired");
        spread = shot ? shot->find(kRed, kCentre) : std::nullopt;
        return spread && spread->right - spread->left > red->right - red->left;
    }));
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);

    // The library file keeps the edit: the first built-in, now red and animated.
    EXPECT_TRUE(eventually([&] {
        const Json file = invoke("plugin:fs|read_text_file", {{"path", "library.json"}});
        if (!file.contains("value"))
            return false;
        const Json library = Json::parse(file["value"].get<std::string>());
        for (const Json& crosshair : library["crosshairs"]) {
            if (crosshair["id"] == "builtin-001")
                return crosshair["layers"][0]["fill"]["color"] == "#ff3b4a" &&
                       crosshair["layers"][0].contains("anim");
        }
        return false;
    }));
}

}  // namespace
}  // namespace tarvex::e2e
