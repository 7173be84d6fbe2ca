// The real program on a Wayland desktop: sway or KWin with XWayland (scripts/with-wayland).
// The program and the stand-in game are X11 clients of XWayland; a native Wayland window
// is out of their sight. Observed through the compositor's screenshots and the X server,
// with clicks made by the compositor's own seat, as a mouse would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "desktop.h"
#include "game.h"
#include "main_window.h"
#include "screenshot.h"
#include "session_bus.h"

namespace tarvex::e2e {
namespace {

constexpr const char* kOutOfSight = "No app Tarvex can see is in front";
constexpr const char* kBelow = "This desktop can't show the crosshair above other windows";
constexpr int kCentreX = kScreenWidth / 2;
constexpr int kCentreY = kScreenHeight / 2;
constexpr Box kCentre{kCentreX - 150, kCentreY - 150, kCentreX + 150, kCentreY + 150};
// The fill colour of the first built-in crosshair, active on a first start.
constexpr Rgb kGreen{0x38, 0xf2, 0x8b};
// The stand-in game's colour (XProbe::create_window).
constexpr Rgb kGameGrey{0x40, 0x40, 0x40};

// What swaymsg prints for a command, nullopt when it fails.
std::optional<std::string> swaymsg(const std::string& arguments) {
    FILE* pipe = ::popen(("swaymsg " + arguments + " 2>/dev/null").c_str(), "re");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, got);
    return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// The title of the window that has the compositor's focus, where the compositor tells
// (sway); `expected` elsewhere.
std::string focused_title(const std::string& expected) {
    if (!std::getenv("SWAYSOCK"))
        return expected;
    const std::optional<std::string> tree = swaymsg("-t get_tree");
    if (!tree)
        return {};
    std::function<std::string(const nlohmann::json&)> focused =
        [&](const nlohmann::json& node) -> std::string {
        if (node.value("focused", false) && node.contains("name") && node["name"].is_string())
            return node["name"].get<std::string>();
        for (const char* children : {"nodes", "floating_nodes"}) {
            if (!node.contains(children))
                continue;
            for (const nlohmann::json& child : node[children]) {
                if (std::string found = focused(child); !found.empty())
                    return found;
            }
        }
        return {};
    };
    return focused(nlohmann::json::parse(*tree, nullptr, false));
}

// Runs xdotool on the display whose pointer is the compositor's (scripts/with-wayland).
bool compositor_input(const std::string& arguments) {
    const char* input = std::getenv("TARVEX_INPUT_DISPLAY");
    return input &&
           std::system(("DISPLAY=" + std::string(input) + " xdotool " + arguments).c_str()) == 0;
}

// A native Wayland window over the whole screen, open until destroyed.
class NativeWindow {
  public:
    NativeWindow(const FreshHome& home, const std::filesystem::path& log) : log_(log) {
        std::string command = "exec env";
        for (const auto& [name, value] : home.environment())
            command += " '" + name + "=" + value + "'";
        command += std::string(" '") + NATIVE_WAYLAND_WINDOW_PATH + "' --title 'native window' >'" +
                   log.string() + "'";
        pipe_ = ::popen(command.c_str(), "we");
        if (!pipe_)
            throw std::runtime_error("cannot start the native window");
    }
    ~NativeWindow() { ::pclose(pipe_); }
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    int count(const std::string& line) const {
        std::ifstream in(log_);
        int found = 0;
        for (std::string text; std::getline(in, text);)
            found += text == line;
        return found;
    }

  private:
    std::filesystem::path log_;
    FILE* pipe_ = nullptr;
};

struct OnWayland : ::testing::Test {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;

    std::filesystem::path artifacts() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::filesystem::path(ARTIFACTS_DIR) / info->name();
    }

    void SetUp() override { std::filesystem::remove_all(artifacts()); }

    // Started as from a Wayland desktop's session, which may ask GTK programs for its
    // own backend.
    void start(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& extra_environment = {}) {
        auto environment = home.environment();
        environment["GDK_BACKEND"] = "wayland";
        for (const auto& [name, value] : extra_environment)
            environment[name] = value;
        program.emplace(arguments, environment, home.root / "stderr.txt");
        automation.emplace(home.root / "automation.sock");
        ASSERT_TRUE(program_ready(*automation));
    }

    // Moves the compositor's pointer until XWayland has it there (a nested compositor
    // can take the first move into its window as the pointer's entry alone).
    bool move_pointer(int at_x, int at_y) {
        const std::string to = std::to_string(at_x) + " " + std::to_string(at_y);
        const std::string beside = std::to_string(at_x + 1) + " " + std::to_string(at_y);
        return eventually(
            [&] {
                return compositor_input("mousemove " + beside + " mousemove " + to) &&
                       x.pointer() == std::make_pair(at_x, at_y);
            },
            10s);
    }

    // A click of the left button at a point of the screen, made with the compositor's
    // pointer after it came from the game's corner, as a player's does. (XWayland drops
    // the presses of a pointer that first came into its windows over the overlay.)
    bool click_at(int at_x, int at_y) {
        return move_pointer(20, 20) && move_pointer(at_x, at_y) && compositor_input("click 1");
    }

    // Whether the window manager holds the window fullscreen.
    bool fullscreen(std::uint32_t window) {
        const std::vector<std::string> state = x.facts(window).net_wm_state;
        return std::find(state.begin(), state.end(), "_NET_WM_STATE_FULLSCREEN") != state.end();
    }

    Json overlay_status() {
        const Json answer = automation->invoke("main", "overlay_status", Json::object());
        return answer.contains("value") ? answer["value"] : Json();
    }

    std::string title_bar_state() {
        return automation
            ->eval("main",
                   "const s = document.querySelector('.status-summary .status-part');"
                   "return s ? s.textContent : '';")
            .get<std::string>();
    }

    // Screenshots until the crosshair is drawn near the centre, or until it is gone.
    std::optional<Box> wait_crosshair(const std::string& name, bool present) {
        std::optional<Box> box;
        const bool seen = eventually(
            [&] {
                const std::optional<Screenshot> shot =
                    Screenshot::capture(artifacts() / (name + ".png"));
                if (!shot)
                    return false;
                box = shot->find(kGreen, kCentre);
                return box.has_value() == present;
            },
            30s);
        EXPECT_TRUE(seen) << name;
        return box;
    }
};

// How the stand-in game covers the screen.
enum class GameWindow {
    // A window the size of the screen (sway tiles it so).
    windowed,
    // In the window manager's fullscreen state, as a game asks for it: KWin then draws
    // only the frames the game asks for until another window is drawn above it.
    fullscreen,
};

void PrintTo(GameWindow window, std::ostream* out) {
    *out << (window == GameWindow::fullscreen ? "fullscreen" : "windowed");
}

struct OverAGame : OnWayland, ::testing::WithParamInterface<GameWindow> {};

TEST_P(OverAGame, CrosshairOnTheScreenAndNeverInTheWayOfANativeWindow) {
    // The game first, in front. A still one: the screen changes only when the overlay does.
    const std::uint32_t game =
        x.create_window(0, 0, kScreenWidth, kScreenHeight, GetParam() == GameWindow::fullscreen);
    ASSERT_TRUE(eventually([&] { return x.active_window() == game; }));
    ASSERT_TRUE(
        eventually([&] { return fullscreen(game) == (GetParam() == GameWindow::fullscreen); }));
    // A compositor that draws the pointer into its picture (mutter) would draw it over the
    // crosshair where an earlier test clicked.
    ASSERT_TRUE(move_pointer(20, 20));
    start({"--minimized"});

    const std::optional<std::uint32_t> overlay = x.find("Tarvex crosshair");
    ASSERT_TRUE(overlay);
    // Where the desktop would show it below the game (weston), it stays hidden and says so.
    Json status;
    ASSERT_TRUE(eventually([&] {
        status = overlay_status();
        return status.value("visible", false) || status.value("hiddenReason", Json()) == kBelow;
    }));
    if (status.value("hiddenReason", Json()) == kBelow) {
        EXPECT_FALSE(x.facts(*overlay).mapped);
        EXPECT_EQ(x.input_focus(), game);
        GTEST_SKIP() << kBelow;
    }
    const std::optional<Box> drawn = wait_crosshair("over-the-game", true);
    ASSERT_TRUE(drawn);
    // Centred on the screen, in the 512 x 512 overlay.
    const auto [twice_x, twice_y] = drawn->doubled_centre();
    EXPECT_NEAR(twice_x, 2 * kCentreX, 4);
    EXPECT_NEAR(twice_y, 2 * kCentreY, 4);
    EXPECT_EQ(x.position(*overlay), std::make_pair(kCentreX - 256, kCentreY - 256));
    EXPECT_EQ(overlay_status().value("visible", false), true);

    // Shown without taking the focus, and a click on the crosshair reaches the game.
    EXPECT_EQ(x.active_window(), game);
    EXPECT_EQ(x.input_focus(), game);
    EXPECT_EQ(focused_title("stand-in game"), "stand-in game");
    ASSERT_TRUE(click_at(kCentreX, kCentreY));
    EXPECT_TRUE(eventually([&] { return x.button_presses(game) == 1; }));
    EXPECT_EQ(x.input_focus(), game);
    EXPECT_EQ(focused_title("stand-in game"), "stand-in game");
    // The toggle key (F7 unless changed) reaches the program while the game has the
    // keyboard, and shown again the overlay leaves the keyboard to the game.
    for (const bool shown : {false, true}) {
        ASSERT_TRUE(compositor_input("keydown F7 sleep 0.1 keyup F7"));
        EXPECT_TRUE(eventually([&] { return x.facts(*overlay).mapped == shown; })) << shown;
        wait_crosshair(shown ? "toggled-on" : "toggled-off", shown);
    }
    EXPECT_EQ(x.input_focus(), game);
    EXPECT_EQ(focused_title("stand-in game"), "stand-in game");

    // A native window in front: the X server sees no window there, and the overlay
    // steps aside saying why.
    {
        NativeWindow native(home, home.root / "native.log");
        ASSERT_TRUE(eventually([&] { return native.count("focused") > 0; }));
        EXPECT_EQ(focused_title("native window"), "native window");
        EXPECT_TRUE(eventually([&] { return x.active_window() == 0; }));
        EXPECT_TRUE(eventually([&] {
            const Json status = overlay_status();
            return status.value("visible", true) == false &&
                   status.value("hiddenReason", Json()) == kOutOfSight;
        }));
        EXPECT_TRUE(eventually([&] { return !x.facts(*overlay).mapped; }));
        EXPECT_TRUE(
            eventually([&] { return title_bar_state() == std::string("Hidden: ") + kOutOfSight; }));
        wait_crosshair("over-the-native-window", false);

        ASSERT_TRUE(compositor_input("mousemove 20 20 mousemove " + std::to_string(kCentreX) + " " +
                                     std::to_string(kCentreY)));
        ASSERT_TRUE(eventually([&] { return native.count("entered") > 0; }));
        ASSERT_TRUE(compositor_input("click 1"));
        EXPECT_TRUE(eventually([&] { return native.count("pressed") == 1; }));
        EXPECT_EQ(x.button_presses(game), 1);
    }

    // The native window gone, the game is in front again, and the crosshair over it.
    EXPECT_TRUE(eventually([&] { return x.active_window() == game; }));
    EXPECT_TRUE(eventually([&] { return overlay_status().value("visible", false) == true; }));
    wait_crosshair("back-over-the-game", true);
}

INSTANTIATE_TEST_SUITE_P(Games, OverAGame,
                         ::testing::Values(GameWindow::windowed, GameWindow::fullscreen),
                         [](const ::testing::TestParamInfo<GameWindow>& info) {
                             return info.param == GameWindow::fullscreen ? "Fullscreen"
                                                                         : "Windowed";
                         });

TEST_F(OnWayland, ArcadeKeyOverAFullscreenGameOpensTheArcadeInFrontAndFocused) {
    const std::uint32_t game = x.create_window(0, 0, kScreenWidth, kScreenHeight, true);
    ASSERT_TRUE(eventually([&] { return x.active_window() == game && fullscreen(game); }));
    start({"--minimized"});
    ASSERT_TRUE(automation->settle());
    // The hotkeys open the arcade over the window they see in front, as the overlay does.
    Json status;
    ASSERT_TRUE(eventually([&] {
        status = overlay_status();
        return !status.value("foreground", "").empty();
    }));
    // weston puts every window it manages where it chooses, the arcade as well.
    if (status.value("hiddenReason", Json()) == kBelow)
        GTEST_SKIP() << kBelow;
    ASSERT_TRUE(compositor_input("keydown F8 sleep 0.1 keyup F8"));

    std::optional<std::uint32_t> arcade;
    ASSERT_TRUE(eventually([&] {
        arcade = x.find("Tarvex Arcade");
        return arcade && x.facts(*arcade).mapped;
    }));
    // Focused: the window manager says it is in front, and the keys go to it.
    EXPECT_TRUE(eventually([&] { return x.active_window() == *arcade; }));
    EXPECT_EQ(focused_title("Tarvex Arcade"), "Tarvex Arcade");
    // In the picture, over the game: the arcade's band across its top (above the
    // crosshair) is no longer the game's grey.
    constexpr Box kArcadeTop{kCentreX - 300, kCentreY - 340, kCentreX + 300, kCentreY - 200};
    EXPECT_TRUE(eventually([&] {
        const std::optional<Screenshot> shot = Screenshot::capture(artifacts() / "arcade.png");
        if (!shot)
            return false;
        const std::vector<Rgb> pixels = shot->pixels(kArcadeTop);
        return std::count(pixels.begin(), pixels.end(), kGameGrey) < std::ssize(pixels) / 2;
    }));
    // The game stays fullscreen beneath it.
    EXPECT_TRUE(fullscreen(game)) << swaymsg("-t get_tree").value_or("");

    // The keys reach the arcade: Escape closes it, and the game is in front again.
    ASSERT_TRUE(compositor_input("key Escape"));
    EXPECT_TRUE(eventually([&] { return !x.find("Tarvex Arcade"); }));
    EXPECT_TRUE(eventually([&] { return x.active_window() == game; }));
    EXPECT_EQ(focused_title("stand-in game"), "stand-in game");
}

// The window manager for XWayland may list every window of the desktop's, the overlay
// and the pixel that keeps it drawn among them (sway's does): none but the main window
// is one for a taskbar or a pager.
TEST_F(OnWayland, OnlyTheMainWindowIsOneForATaskbarOrPager) {
    start({});
    std::optional<std::uint32_t> main;
    ASSERT_TRUE(eventually([&] { return (main = x.find("Tarvex")) && x.facts(*main).mapped; }));
    ASSERT_TRUE(automation->settle());
    EXPECT_EQ(x.taskbar_windows(), std::vector<std::uint32_t>{*main});
}

// A row of the menu the tray icon opens takes a click made right where the pointer
// jumped onto it from over the main window, as a panel that draws no menu of its own
// (swaybar) opens it.
TEST_F(OnWayland, TheTrayMenuTakesAClickWhereThePointerJumpedOntoARow) {
    SessionBus bus;
    StandInTrayWatcher watcher(bus);
    ASSERT_TRUE(eventually([&] { return watcher.ready(); }));
    start({}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    std::optional<StandInTrayWatcher::Item> item;
    ASSERT_TRUE(eventually([&] { return (item = watcher.item()).has_value(); }));
    std::optional<std::uint32_t> main;
    ASSERT_TRUE(eventually([&] { return (main = x.find("Tarvex")) && x.facts(*main).mapped; }));
    ASSERT_TRUE(automation->settle());
    ASSERT_TRUE(move_pointer(kCentreX, kCentreY));

    GVariant* answer = g_dbus_connection_call_sync(
        bus.connection(), item->bus_name.c_str(), item->object_path.c_str(),
        "org.kde.StatusNotifierItem", "ContextMenu", g_variant_new("(ii)", 600, 400), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_TRUE(answer);
    g_variant_unref(answer);
    std::optional<std::uint32_t> menu;
    ASSERT_TRUE(eventually([&] {
        return (menu = x.find_shown_of_type("_NET_WM_WINDOW_TYPE_POPUP_MENU")).has_value();
    }));
    // Drawn by the compositor too before the pointer comes.
    std::this_thread::sleep_for(500ms);
    const auto [left, top] = x.position(*menu);
    const XWindowFacts facts = x.facts(*menu);
    // Its last row, "Quit Tarvex": one move onto it, and the click at once.
    ASSERT_TRUE(compositor_input("mousemove " + std::to_string(left + facts.width / 2) + " " +
                                 std::to_string(top + facts.height - 18) + " click 1"));
    EXPECT_EQ(program->wait_exit(), 0);
}

TEST_F(OnWayland, MainWindowTiledAsItMapsDrawsItsPage) {
    if (!std::getenv("SWAYSOCK"))
        GTEST_SKIP() << "a tiling compositor (sway) sizes windows as they map";
    // Beside the game, sway gives the main window half the screen as it maps: less than
    // the minimum width it asks for.
    const std::uint32_t game = x.create_window(0, 0, kScreenWidth, kScreenHeight);
    ASSERT_TRUE(eventually([&] { return x.active_window() == game; }));
    start({});
    // Shown, it takes the focus.
    std::uint32_t main = 0;
    ASSERT_TRUE(eventually([&] {
        main = x.active_window();
        const XWindowFacts facts = x.facts(main);
        return main != game && facts.mapped && facts.width == kScreenWidth / 2 &&
               facts.height == kScreenHeight;
    }));
    EXPECT_EQ(focused_title("Tarvex"), "Tarvex");
    // The page is laid out at that size, and drawn over the whole window: its rail runs
    // down to the bottom edge, where a window that stopped drawing shows nothing.
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main", "return [innerWidth, innerHeight]") ==
               Json::array({kScreenWidth / 2, kScreenHeight});
    }));
    const int left = x.position(main).first;
    const Box bottom{left, kScreenHeight - 120, left + kScreenWidth / 2 - 1, kScreenHeight - 1};
    EXPECT_TRUE(eventually([&] {
        const std::optional<Screenshot> shot = Screenshot::capture(artifacts() / "main-window.png");
        if (!shot)
            return false;
        const std::vector<Rgb> pixels = shot->pixels(bottom);
        return std::any_of(pixels.begin(), pixels.end(),
                           [&](const Rgb& p) { return !(p == pixels.front()); });
    }));
}

}  // namespace
}  // namespace tarvex::e2e
