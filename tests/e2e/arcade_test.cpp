// The arcade over a game, end to end: the real program on a private desktop with two
// monitors, the stand-in game on the right one, the arcade key pressed through XTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop.h"
#include "game.h"
#include "main_window.h"
#include "screenshot.h"

namespace tarvex::e2e {
namespace {

// The default arcade binding.
const std::string kArcadeKey = "F8";
// The right-hand monitor, the game on it, and where a 720 x 720 window centres there.
constexpr Area kRightMonitor{960, 0, 960, 1080};
constexpr std::pair<int, int> kCentredOnTheRight{960 + 480 - 360, 540 - 360};

struct ArcadeOverGame : ::testing::Test {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;
    std::optional<Game> game;
    std::uint32_t game_window = 0;

    void SetUp() override {
        // The halves may be left from an earlier test on the same desktop.
        std::system("xrandr --delmonitor L >/dev/null 2>&1; xrandr --delmonitor R >/dev/null 2>&1");
        ASSERT_EQ(std::system("xrandr --setmonitor L 960/254x1080/286+0+0 screen >/dev/null && "
                              "xrandr --setmonitor R 960/254x1080/286+960+0 none >/dev/null"),
                  0);
        start();
        game.emplace(kRightMonitor);
        std::optional<std::uint32_t> window;
        ASSERT_TRUE(eventually([&] { return (window = x.find("stand-in game")).has_value(); }));
        game_window = *window;
        bring_to_front(game_window);
        // The main window has published its bindings.
        ASSERT_TRUE(automation->settle());
    }

    // Started minimised: only the game and the arcade come to the front.
    void start() {
        automation.reset();
        program.emplace(std::vector<std::string>{"--minimized"}, home.environment(),
                        home.root / "stderr.txt");
        automation.emplace(home.root / "automation.sock");
        ASSERT_TRUE(automation->wait_ready("main", 60s));
        ASSERT_TRUE(main_window_started(*automation));
        ASSERT_TRUE(tour_closed(*automation));
    }

    void bring_to_front(std::uint32_t window) {
        ASSERT_TRUE(eventually([&] {
            if (x.active_window() == window)
                return true;
            std::system(("xdotool windowactivate " + std::to_string(window)).c_str());
            return false;
        }));
    }

    Json state() { return automation->state(); }

    // The arcade window once it is shown, in front, and known to the poller.
    std::uint32_t opened_arcade() {
        std::uint32_t arcade = 0;
        EXPECT_TRUE(eventually([&] {
            const std::optional<std::uint32_t> found = x.find("Tarvex Arcade");
            arcade = found.value_or(0);
            return found && x.facts(arcade).mapped && x.active_window() == arcade &&
                   state()["arcadeWindow"] == arcade;
        })) << "active "
            << x.active_window() << ", arcade " << arcade;
        return arcade;
    }

    // The arcade gone and `window` in front again.
    void closed_with_focus_on(std::uint32_t window, const std::string& how) {
        EXPECT_TRUE(eventually([&] {
            return !x.find("Tarvex Arcade") && x.active_window() == window &&
                   state()["arcadeWindow"] == 0;
        })) << how
            << ": active " << x.active_window();
    }

    // The best Bricks score on the main window's Arcade page, opened from the rail, as
    // the page shows it; empty when it shows none.
    std::string best_bricks_score_on_the_arcade_page() {
        EXPECT_TRUE(click_in_main(*automation, ".nav-rail button[aria-label='Arcade']"));
        EXPECT_TRUE(click_in_main(*automation, ".arcade-games button", "Bricks"));
        Json shown;
        EXPECT_TRUE(eventually([&] {
            shown = automation->eval(
                "main",
                "const best = document.querySelector(\"[aria-label='Records of Bricks'] "
                ".arcade-record-score\"); return best ? best.textContent : null;");
            return shown.is_string();
        }));
        return shown.is_string() ? shown.get<std::string>() : "";
    }

    std::uint32_t press_arcade_key() {
        // A press opens the arcade only once the hotkeys see the game in front. They look
        // more often than the overlay, which reports what it sees: wait for that.
        EXPECT_TRUE(eventually([&] {
            const Json status = automation->invoke("main", "overlay_status", Json::object());
            return status.contains("value") && status["value"]["foreground"] == kGameName;
        }));
        EXPECT_TRUE(tap(kArcadeKey));
        return opened_arcade();
    }
};

TEST_F(ArcadeOverGame, OpensOverTheGameAndGivesItTheFocusBackHoweverItCloses) {
    // The key opens a borderless, always-on-top window centred on the game's monitor.
    const std::uint32_t arcade = press_arcade_key();
    ASSERT_NE(arcade, 0u);
    const XWindowFacts facts = x.facts(arcade);
    EXPECT_EQ(facts.width, 720);
    EXPECT_EQ(facts.height, 720);
    EXPECT_EQ(x.position(arcade), kCentredOnTheRight);
    EXPECT_EQ(facts.motif_decorations, 0u);
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}) {
        EXPECT_NE(std::find(facts.net_wm_state.begin(), facts.net_wm_state.end(), state),
                  facts.net_wm_state.end())
            << state;
    }
    const Json sent = automation->value({{"op", "events"}});
    EXPECT_NE(std::find(sent.begin(), sent.end(), "tarvex://arcade-open"), sent.end());

    // The key again, with the arcade in front, closes it.
    ASSERT_TRUE(tap(kArcadeKey));
    closed_with_focus_on(game_window, "the arcade key");

    // Escape in the page.
    press_arcade_key();
    ASSERT_TRUE(automation->wait_ready("arcade"));
    ASSERT_TRUE(eventually([&] {
        return automation->eval(
                   "arcade", "return !!document.querySelector('.tarvex-arcade__screen')") == true;
    }));
    // Drawn over the game, whose white shows in the window's rounded-off corner.
    const auto [arcade_left, arcade_top] = kCentredOnTheRight;
    std::optional<Screenshot> shot;
    EXPECT_TRUE(eventually([&] {
        shot = Screenshot::capture(std::filesystem::path(ARTIFACTS_DIR) / "arcade-corner.png");
        return shot && shot->at(arcade_left + 40, arcade_top + 40) != kGameWhite;
    }));
    if (shot) {
        EXPECT_EQ(shot->at(arcade_left, arcade_top), kGameWhite);
    }
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    closed_with_focus_on(game_window, "Escape");

    // From here another window has the focus when the arcade closes, so the game comes
    // back to the front only because the arcade gives it the focus.
    const std::uint32_t other = x.create_window(0, 0, 400, 300);
    bring_to_front(other);  // the window manager focuses it once it has taken it on
    bring_to_front(game_window);

    // The window manager's close.
    const std::uint32_t managed = press_arcade_key();
    bring_to_front(other);
    x.request_close(managed);
    closed_with_focus_on(game_window, "the window manager");

    // Another program destroying the window.
    const std::uint32_t destroyed = press_arcade_key();
    bring_to_front(other);
    ASSERT_EQ(std::system(("xdotool windowclose " + std::to_string(destroyed)).c_str()), 0);
    closed_with_focus_on(game_window, "xdotool windowclose");

    // The arcade key over another program closes the open arcade.
    press_arcade_key();
    bring_to_front(other);
    ASSERT_TRUE(tap(kArcadeKey));
    closed_with_focus_on(game_window, "the arcade key over another window");
    EXPECT_TRUE(program->running());
}

TEST_F(ArcadeOverGame, ARoundPlayedWithTheKeyboardKeepsItsRecordForTheMainWindowAndAfterARestart) {
    const std::string records = "return localStorage.getItem('tarvex.arcade.records.v1')";
    ASSERT_NE(press_arcade_key(), 0u);
    ASSERT_TRUE(automation->wait_ready("arcade"));
    ASSERT_TRUE(eventually([&] {
        return automation->eval(
                   "arcade", "return !!document.querySelector('.tarvex-arcade__screen')") == true;
    }));
    EXPECT_TRUE(automation->eval("arcade", records).is_null());

    // Bricks, the third game: two steps right on the menu, then Enter. Every lost ball is
    // launched again with Space until the last one ends the round and leaves its score.
    ASSERT_EQ(std::system("xdotool key Right Right Return"), 0);
    Json stored;
    int presses = 0;
    ASSERT_TRUE(eventually(
        [&] {
            std::system("xdotool key space");
            // A picture of the arcade over the game, once the round is under way.
            if (++presses == 15)
                Screenshot::capture(std::filesystem::path(ARTIFACTS_DIR) /
                                    "arcade-over-the-game.png");
            stored = automation->eval("arcade", records);
            return stored.is_string();
        },
        180s));
    const Json kept = Json::parse(stored.get<std::string>());
    ASSERT_TRUE(kept.contains("bricks"));
    const int score = kept["bricks"][0]["score"].get<int>();
    EXPECT_GT(score, 0);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%05d", score);

    // Escape leaves the round for the menu, and again closes the arcade.
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    closed_with_focus_on(game_window, "Escape on the menu");

    // The main window's Arcade page shows the new record, and so it does after a restart.
    EXPECT_EQ(automation->eval("main", records), stored);
    EXPECT_EQ(best_bricks_score_on_the_arcade_page(), shown);
    automation->value({{"op", "tray-menu"}, {"id", "quit"}});
    ASSERT_EQ(program->wait_exit(), 0);
    start();
    EXPECT_EQ(automation->eval("main", records), stored);
    EXPECT_EQ(best_bricks_score_on_the_arcade_page(), shown);
}

}  // namespace
}  // namespace tarvex::e2e
