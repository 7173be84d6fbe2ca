// What the overlay leaves on the screen once its crosshair has moved, with every core of
// the machine busy: a crosshair that springs back, one moved by a nudge and one replaced
// by another must leave the same pixels as the still crosshair drawn alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "desktop.h"
#include "game.h"
#include "main_window.h"
#include "screenshot.h"

namespace tarvex::e2e {
namespace {

// Around the centre of the screen, where the crosshair is drawn over the white game.
constexpr int kHalf = 60;
constexpr Box kNearCentre{kScreenWidth / 2 - kHalf, kScreenHeight / 2 - kHalf,
                          kScreenWidth / 2 + kHalf, kScreenHeight / 2 + kHalf};

// Every core kept busy by a `yes` of its own while the object lives.
class BusyCores {
  public:
    BusyCores() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char yes[] = "/usr/bin/yes";
        char* arguments[] = {yes, nullptr};
        for (unsigned core = 0; core < std::max(2u, std::thread::hardware_concurrency()); ++core) {
            pid_t pid = -1;
            if (posix_spawn(&pid, yes, &actions, nullptr, arguments, environ) == 0)
                children_.push_back(pid);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BusyCores() {
        for (const pid_t pid : children_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : children_)
            ::waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

  private:
    std::vector<pid_t> children_;
};

// A green cross whose arms spread while fire is held and spring back at once when it is
// let go, or play back when `onRelease` says "reverse".
Json recoil_cross(const std::string& on_release) {
    return {
        {"name", "recoil"},
        {"layers",
         {{{"kind", "cross"},
           {"gap", 4},
           {"length", 10},
           {"thickness", 2},
           {"fill", {{"color", "#38f28b"}, {"opacity", 1}, {"blur", 0}}},
           {"outline", {{"enabled", true}, {"color", "#000000"}, {"opacity", 1}, {"thickness", 1}}},
           {"anim",
            {{"trigger", "fire"},
             {"activation", "hold"},
             {"onRelease", on_release},
             {"loop", false},
             {"duration", 160},
             {"tracks",
              {{{"param", "gap"},
                {"keys", {{{"t", 0}, {"v", 4}}, {{"t", 160}, {"v", 24}}}}}}}}}}}}};
}

// Something else entirely: a large soft red ring.
Json red_ring() {
    return {{"name", "ring"},
            {"layers",
             {{{"kind", "circle"},
               {"gap", 40},
               {"thickness", 6},
               {"fill", {{"color", "#ff3b4a"}, {"opacity", 1}, {"blur", 3}}}}}}};
}

struct Trail : ::testing::Test {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;
    std::optional<Game> game;
    int shots = 0;

    void SetUp() override {
        std::filesystem::remove_all(artifacts());
        program.emplace(std::vector<std::string>{"--minimized"}, home.environment(),
                        home.root / "stderr.txt");
        automation.emplace(home.root / "automation.sock");
        ASSERT_TRUE(eventually([&] { return automation->state().is_object(); }, 60s));
        ASSERT_TRUE(automation->wait_ready("main", 60s));
        ASSERT_TRUE(automation->wait_ready("overlay", 60s));
        ASSERT_TRUE(main_window_started(*automation));
        ASSERT_TRUE(tour_closed(*automation));
        game.emplace();
        ASSERT_TRUE(game_in_front(x));
    }

    std::filesystem::path artifacts() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::filesystem::path(ARTIFACTS_DIR) / info->name();
    }

    // Shows a crosshair on the overlay as the main window publishes it.
    void show(const Json& crosshair) {
        const Json payload = {{"crosshair", crosshair},
                              {"aimMode", "none"},
                              {"aimCrosshair", nullptr},
                              {"hud", Json::array()}};
        automation->eval("main", "await window.__TARVEX__.emitTo('overlay', 'tarvex://active', " +
                                     payload.dump() + "); return true;");
    }

    void fire(bool down) {
        automation->eval("main", "await window.__TARVEX__.emitTo('overlay', 'tarvex://fire', " +
                                     std::string(down ? "true" : "false") + "); return true;");
    }

    void nudge(int dx, int dy) {
        automation->invoke("main", "overlay_set_nudge", {{"x", dx}, {"y", dy}});
    }

    // The centre of the screen once it shows something over the game and has stopped
    // changing (two shots in a row agree). The overlay shows only once the program has
    // seen the game in front, which can take a placement refresh or two.
    std::vector<Rgb> still_centre(const std::string& name) {
        std::vector<Rgb> previous;
        std::vector<Rgb> now;
        eventually(
            [&] {
                previous = std::move(now);
                const std::optional<Screenshot> shot =
                    Screenshot::capture(artifacts() / (name + ".png"));
                now = shot ? shot->pixels(kNearCentre) : std::vector<Rgb>{};
                const bool drawn =
                    std::ranges::any_of(now, [](const Rgb& pixel) { return pixel != kGameWhite; });
                return drawn && now == previous;
            },
            30s);
        return now;
    }

    // Waits until the centre shows `expected` pixel for pixel; on failure keeps the last
    // picture and says how many pixels differ.
    void expect_centre(const std::vector<Rgb>& expected, const std::string& name) {
        std::size_t differing = 0;
        const bool same = eventually(
            [&] {
                const std::optional<Screenshot> shot =
                    Screenshot::capture(artifacts() / (name + ".png"));
                if (!shot)
                    return false;
                const std::vector<Rgb> now = shot->pixels(kNearCentre);
                differing = 0;
                for (std::size_t i = 0; i < now.size() && i < expected.size(); ++i)
                    differing += now[i] != expected[i];
                return now.size() == expected.size() && differing == 0;
            },
            10s);
        EXPECT_TRUE(same) << name << ": " << differing << " pixels differ from the still crosshair";
    }

    // The centre as it is with the whole screen moved by (dx, dy): the still crosshair
    // nudged, over the plain white game.
    static std::vector<Rgb> shifted(const std::vector<Rgb>& centre, int dx, int dy) {
        const int side = kNearCentre.right - kNearCentre.left + 1;
        std::vector<Rgb> moved(centre.size(), kGameWhite);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int from_x = x - dx;
                const int from_y = y - dy;
                if (from_x >= 0 && from_y >= 0 && from_x < side && from_y < side)
                    moved[y * side + x] = centre[from_y * side + from_x];
            }
        }
        return moved;
    }
};

TEST_F(Trail, AMovedSprungBackOrReplacedCrosshairLeavesNoStalePixelUnderLoad) {
    // The still crosshair drawn alone, on a quiet machine: what every motion must end on.
    show(recoil_cross("reset"));
    const std::vector<Rgb> still = still_centre("still");
    ASSERT_FALSE(still.empty());
    ASSERT_NE(still, shifted(still, 200, 0)) << "no crosshair at the centre";

    const BusyCores busy;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        const std::string at = std::to_string(round);
        // Arms spread and jump back the moment fire is let go.
        show(recoil_cross("reset"));
        fire(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 40 * round));
        fire(false);
        expect_centre(still, "sprung-back-" + at);

        // Arms spread and play back frame by frame.
        show(recoil_cross("reverse"));
        fire(true);
        std::this_thread::sleep_for(200ms);
        fire(false);
        expect_centre(still, "played-back-" + at);

        // Nudged away and back: the window moves, the crosshair with it.
        const int dx = 1 + round % 3;
        const int dy = round % 2 == 0 ? 2 : -1;
        nudge(dx, dy);
        expect_centre(shifted(still, dx, dy), "nudged-" + at);
        nudge(0, 0);
        expect_centre(still, "nudged-back-" + at);

        // Replaced by another crosshair and back.
        show(red_ring());
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
        show(recoil_cross("reset"));
        expect_centre(still, "replaced-" + at);
    }
}

}  // namespace
}  // namespace tarvex::e2e
