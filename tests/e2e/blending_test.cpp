// The crosshair over a game on X11 desktops that do not blend the overlay window with
// it: openbox alone, KWin over a game that asks it to stop blending, and a compositing
// manager that comes and goes while the program runs. Read from the screen as a monitor
// shows it (scripts/with-desktop): around the crosshair, the overlay's square must show
// the game and nothing else, never the black of pixels nothing blends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "desktop.h"
#include "game.h"
#include "main_window.h"
#include "screenshot.h"

namespace tarvex::e2e {
namespace {

constexpr int kCentreX = kScreenWidth / 2;
constexpr int kCentreY = kScreenHeight / 2;
// The overlay's 512 x 512 square, centred on the screen over the fullscreen game.
constexpr Box kSquare{kCentreX - 256, kCentreY - 256, kCentreX + 255, kCentreY + 255};
// Where the crosshairs below draw, glow included.
constexpr int kReach = 32;
constexpr Box kCrosshair{kCentreX - kReach, kCentreY - kReach, kCentreX + kReach,
                         kCentreY + kReach};
// The stand-in game's colour (XProbe::create_window).
constexpr Rgb kGameGrey{0x40, 0x40, 0x40};
constexpr Rgb kGreen{0x38, 0xf2, 0x8b};
constexpr Rgb kRed{0xff, 0x3b, 0x4a};

Json layer(const std::string& kind, const std::string& colour, const Json& with) {
    Json made = {{"kind", kind},
                 {"fill", {{"color", colour}, {"opacity", 1}, {"blur", 0}}},
                 {"outline", {{"enabled", false}}}};
    made.update(with);
    return made;
}

// A crosshair of one layer.
Json crosshair(const std::string& name, const Json& only) {
    return {{"id", name}, {"name", name}, {"layers", Json::array({only})}};
}

// A green dot with a soft glow: a compositing manager blends the glow with the game far
// beyond where the window shows pixels once it is cut to its drawing.
const Json kGlowDot = crosshair(
    "glow",
    layer("dot", "#38f28b",
          {{"thickness", 8}, {"fill", {{"color", "#38f28b"}, {"opacity", 1}, {"blur", 3}}}}));
// A cross whose colours turn once a second.
const Json kRainbow = crosshair(
    "rainbow",
    layer("cross", "#38f28b", {{"gap", 4}, {"length", 12}, {"thickness", 3}, {"rainbow", 1}}));
const Json kRedRing =
    crosshair("ring", layer("circle", "#ff3b4a", {{"gap", 14}, {"thickness", 3}}));
const Json kRedCross =
    crosshair("cross", layer("cross", "#ff3b4a", {{"gap", 3}, {"length", 10}, {"thickness", 3}}));

// What one screenshot shows of the overlay's square.
struct Look {
    bool read = false;
    // Pixels around the crosshair that are not the game's: the crosshair's.
    int drawn = 0;
    // Pixels of the square further out that are not the game's: none may be.
    int stray = 0;
    // Those of the crosshair 8 pixels or more from its centre, where the glow dot's
    // glow shows blended and nothing of it shows cut to its drawing.
    int glow = 0;
    std::vector<Rgb> crosshair;
    std::optional<Box> green;
    std::optional<Box> red;

    bool clear() const { return read && drawn > 0 && stray == 0; }
};

// Where the overlay is shown.
enum class Desktop {
    // openbox without a compositing manager.
    openbox,
    // KWin's X11 session, which blends the screen until a game asks it to stop.
    kwin,
    // openbox, with a compositing manager started and stopped while the program runs.
    compositor_comes_and_goes,
};

void PrintTo(Desktop desktop, std::ostream* out) {
    *out << (desktop == Desktop::kwin      ? "kwin"
             : desktop == Desktop::openbox ? "openbox"
                                           : "compositor comes and goes");
}

struct Unblended : ::testing::TestWithParam<Desktop> {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;
    int shots = 0;

    std::filesystem::path artifacts() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return std::filesystem::path(ARTIFACTS_DIR) / name;
    }

    void SetUp() override { std::filesystem::remove_all(artifacts()); }

    Look look(const std::string& name) {
        Look seen;
        const std::optional<Screenshot> shot =
            Screenshot::capture(artifacts() / (std::to_string(++shots) + "-" + name + ".png"));
        if (!shot)
            return seen;
        seen.read = true;
        for (int y = kSquare.top; y <= kSquare.bottom; ++y) {
            for (int at = kSquare.left; at <= kSquare.right; ++at) {
                const bool inside = at >= kCrosshair.left && at <= kCrosshair.right &&
                                    y >= kCrosshair.top && y <= kCrosshair.bottom;
                const bool game = shot->at(at, y) == kGameGrey;
                if (inside) {
                    seen.drawn += !game;
                    seen.glow +=
                        !game && std::max(std::abs(at - kCentreX), std::abs(y - kCentreY)) >= 8;
                } else {
                    seen.stray += !game;
                }
            }
        }
        seen.crosshair = shot->pixels(kCrosshair);
        seen.green = shot->find(kGreen, kCrosshair);
        seen.red = shot->find(kRed, kCrosshair);
        return seen;
    }

    // Waits until the square shows the crosshair alone and `shows` holds of it; on
    // failure says what the last picture held.
    Look until(const std::string& name, const std::function<bool(const Look&)>& shows,
               std::chrono::milliseconds limit = 20s) {
        Look seen;
        const bool held = eventually(
            [&] {
                seen = look(name);
                return seen.clear() && shows(seen);
            },
            limit);
        EXPECT_TRUE(held) << name << ": " << seen.drawn << " pixels drawn around the crosshair, "
                          << seen.stray << " beyond it";
        return seen;
    }

    void show(const Json& main, const Json& aim = nullptr) {
        const Json payload = {{"crosshair", main},
                              {"aimMode", aim.is_null() ? "none" : "switch"},
                              {"aimCrosshair", aim},
                              {"hud", Json::array()}};
        automation->eval("main", "await window.__TARVEX__.emitTo('overlay', 'tarvex://active', " +
                                     payload.dump() + "); return true;");
    }

    void aim(bool down) {
        automation->eval("main", "await window.__TARVEX__.emitTo('overlay', 'tarvex://aim', " +
                                     std::string(down ? "true" : "false") + "); return true;");
    }

    // Screenshots while the rainbow turns: every one shows the crosshair alone, and
    // its pixels change from one to the next.
    void expect_animated(const std::string& name) {
        show(kRainbow);
        std::set<std::vector<std::uint8_t>> pictures;
        int unclear = 0;
        Look last;
        const bool turned = eventually(
            [&] {
                last = look(name);
                if (!last.read || last.drawn == 0)
                    return false;
                if (last.stray > 0)
                    ++unclear;
                std::vector<std::uint8_t> bytes;
                for (const Rgb& pixel : last.crosshair)
                    bytes.insert(bytes.end(), {pixel.r, pixel.g, pixel.b});
                pictures.insert(std::move(bytes));
                return pictures.size() >= 4;
            },
            10s);
        EXPECT_TRUE(turned) << name << ": " << pictures.size() << " different pictures";
        EXPECT_EQ(unclear, 0) << name << ": the square showed more than the crosshair";
    }
};

TEST_P(Unblended, TheCrosshairAloneShowsAndAnimatesWithNoSquareAroundIt) {
    const char* window_manager = std::getenv("TARVEX_WINDOW_MANAGER");
    ASSERT_STREQ(window_manager, GetParam() == Desktop::kwin ? "kwin" : "openbox")
        << "run with scripts/with-desktop --window-manager ...";
    const std::uint32_t game = x.create_window(0, 0, kScreenWidth, kScreenHeight, true);
    ASSERT_TRUE(eventually([&] { return x.active_window() == game; }));
    program.emplace(std::vector<std::string>{"--minimized"}, home.environment(),
                    home.root / "stderr.txt");
    automation.emplace(home.root / "automation.sock");
    ASSERT_TRUE(program_ready(*automation));
    ASSERT_TRUE(automation->settle());
    ASSERT_TRUE(eventually([&] {
        const Json status = automation->invoke("main", "overlay_status", Json::object());
        return status.contains("value") && status["value"].value("visible", false);
    }));

    if (GetParam() == Desktop::kwin) {
        // KWin blends the still game and the overlay: the first animated crosshair turns
        // on the screen at once.
        expect_animated("blended-rainbow");
        // The game asks KWin to stop blending, as SDL games do: KWin stops and still
        // says it blends.
        x.set_bypass_compositor(game, true);
    }
    show(kGlowDot);
    until("still", [](const Look& seen) { return seen.green && seen.glow == 0; });

    if (GetParam() == Desktop::compositor_comes_and_goes) {
        CompositingManager compositor;
        // Blended again, the window is whole: the glow shows beyond the pixels the window
        // showed cut to its drawing.
        until("blended", [](const Look& seen) { return seen.glow > 0; });
        compositor.stop();
        until("unblended-again", [](const Look& seen) { return seen.green && seen.glow == 0; });
    }

    expect_animated("rainbow");

    // The aim key's crosshair, and back.
    show(kGlowDot, kRedRing);
    until("aim-ready", [](const Look& seen) { return seen.green && !seen.red; });
    aim(true);
    until(
        "aiming", [](const Look& seen) { return seen.red && !seen.green; }, 5s);
    aim(false);
    until(
        "aim-let-go", [](const Look& seen) { return seen.green && !seen.red; }, 5s);

    // The next crosshair.
    show(kRedCross);
    until(
        "next", [](const Look& seen) { return seen.red && !seen.green; }, 5s);
}

INSTANTIATE_TEST_SUITE_P(Desktops, Unblended,
                         ::testing::Values(Desktop::openbox, Desktop::kwin,
                                           Desktop::compositor_comes_and_goes),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             switch (info.param) {
                                 case Desktop::openbox:
                                     return "Openbox";
                                 case Desktop::kwin:
                                     return "KWin";
                                 case Desktop::compositor_comes_and_goes:
                                     return "CompositorComesAndGoes";
                             }
                             return "";
                         });

}  // namespace
}  // namespace tarvex::e2e
