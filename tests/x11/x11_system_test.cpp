/*
 * Exercises X11System against a live X server and window manager, driven through test helpers.
 * Desktop sends key, button, pointer and window-manager requests, TestWindow runs the helper
 * window program, and wait_until polls until a condition holds. Fixture tests cover foreground
 * probing, minimised and vanished windows, RandR monitors, the running-apps list, process image
 * paths, key and button translation, cursor visibility, and ChangeWaiter wake-ups for key and
 * desktop changes. Other tests start their own Xvfb to check reconnection, and check the
 * desktop-session and compositing answers.
 */
#include "platform/x11/x11_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "overlay/foreground.h"
#include "overlay/hotkey_code.h"
#include "overlay/monitors.h"
#include "overlay/running_apps.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop_session.h"
#include "platform/x11/process_queries.h"
#include "x11_test_support.h"

namespace tarvex {
namespace {

using testing::ChildProcess;
using testing::Desktop;
using testing::TestWindow;
using testing::wait_until;
using x11::Reply;
using x11::X11System;
using namespace std::chrono_literals;

// Each test gets a fresh Desktop, X11System and ExeInfoCache; folders made by copy_of_helper are
// removed when the test object is destroyed.
class X11SystemTest : public ::testing::Test {
  protected:
    // Waits until the window manager manages the window and has made it active.
    void activate(const TestWindow& window) {
        // First stage: wait until the window manager lists the window among its clients, nudging
        // it on every miss.
        ASSERT_TRUE(wait_until([&] {
            const auto list = desktop.client_list();
            if (std::find(list.begin(), list.end(), window.id()) != list.end())
                return true;
            desktop.wake_window_manager();
            return false;
        }));
        // Second stage: repeat the activation request until X11System itself reports the window as
        // the foreground window.
        ASSERT_TRUE(wait_until([&] {
            desktop.activate(window.id());
            return system.foreground_window() == window.id();
        }));
    }

    // A copy of the helper program under another file name, in a fresh folder.
    std::string copy_of_helper(const std::string& file_name) {
        // The folder name carries the process id and the file name, so test processes running at
        // once do not share a folder, and overwrite_existing covers a copy left from an earlier
        // run.
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() /
            ("tarvex-x11-test-" + std::to_string(::getpid()) + "-" + file_name);
        std::filesystem::create_directories(dir);
        const std::filesystem::path copy = dir / file_name;
        std::filesystem::copy_file(TEST_WINDOW_PATH, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        // Recorded so the destructor removes the whole folder, not just the copied file.
        copies_.push_back(dir);
        return copy;
    }

    ~X11SystemTest() override {
        for (const auto& dir : copies_)
            std::filesystem::remove_all(dir);
    }

    Desktop desktop;
    X11System system;
    ExeInfoCache cache;

  private:
    std::vector<std::filesystem::path> copies_;
};

TEST_F(X11SystemTest, ProbeReportsTheActiveWindowItsProgramAndClientArea) {
    TestWindow first({"--title", "First", "--size", "300x200", "--at", "50,60"});
    TestWindow second({"--title", "Second", "--size", "400x300", "--at", "500,400"});
    activate(second);

    const ForegroundInfo fg = probe_foreground_window(system, cache);
    EXPECT_EQ(fg.hwnd, second.id());
    EXPECT_EQ(fg.pid, static_cast<std::uint32_t>(second.pid()));
    EXPECT_EQ(fg.exe, "x11testwindow");  // the file is X11TestWindow
    EXPECT_TRUE(fg.valid);
    // Width and height are the client area's, exactly the requested 400x300, while the position
    // may shift.
    EXPECT_EQ(fg.right - fg.left, 400);
    EXPECT_EQ(fg.bottom - fg.top, 300);
    // The window manager may shift it for its frame, but it stays near the request.
    EXPECT_NEAR(fg.left, 500, 40);
    EXPECT_NEAR(fg.top, 400, 40);

    // The frame encloses the client area.
    const std::optional<ScreenRect> frame = system.window_rect(second.id());
    ASSERT_TRUE(frame);
    EXPECT_LE(frame->left, fg.left);
    EXPECT_LE(frame->top, fg.top);
    EXPECT_GE(frame->right, fg.right);
    EXPECT_GE(frame->bottom, fg.bottom);

    // Switching back checks that the probe follows the active window rather than keeping its first
    // answer from the cache.
    activate(first);
    EXPECT_EQ(probe_foreground_window(system, cache).hwnd, first.id());
}

TEST_F(X11SystemTest, IconifiedWindowIsMinimised) {
    TestWindow window({"--title", "Iconic"});
    activate(window);
    EXPECT_FALSE(system.window_minimised(window.id()));
    desktop.iconify(window.id());
    // The window manager iconifies asynchronously, hence the wait.
    EXPECT_TRUE(wait_until([&] { return system.window_minimised(window.id()); }));
    // Still listed: a minimised window counts as shown.
    const std::vector<VisibleWindow> shown = visible_windows(system);
    // Exactly one window is expected, so the minimised window is the only one listed.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Iconic");
}

TEST_F(X11SystemTest, AVanishedWindowGivesEmptyAnswers) {
    TestWindow window({"--title", "Gone"});
    activate(window);
    const xcb_window_t id = window.id();
    window.kill_now();
    // kill_now ends the client abruptly; the wait lasts until the server has destroyed the window
    // and its client area can no longer be read.
    ASSERT_TRUE(wait_until([&] { return !system.client_rect_on_screen(id); }));
    // Every query on the dead id gives its empty value: 0 for the process id, false for minimised,
    // nullopt for rectangles and the monitor.
    EXPECT_EQ(system.window_process_id(id), 0u);
    EXPECT_FALSE(system.window_minimised(id));
    EXPECT_EQ(system.window_rect(id), std::nullopt);
    EXPECT_EQ(monitor_rect_of_window(system, id), std::nullopt);
    EXPECT_TRUE(wait_until([&] { return visible_windows(system).empty(); }));
    // Nothing in front any more, or some other window: either way a sane answer.
    const ForegroundInfo fg = probe_foreground_window(system, cache);
    // Passes either when another window is now in front or when the probe marks its answer
    // invalid.
    EXPECT_TRUE(fg.hwnd != id || !fg.valid);
}

TEST_F(X11SystemTest, MonitorsComeFromRandr) {
    std::vector<MonitorEntry> monitors = enumerate_monitors(system);
    ASSERT_EQ(monitors.size(), 1u);
    // With no RandR monitors defined, the single monitor is the test server's whole 1920x1080
    // screen.
    EXPECT_EQ(monitors[0].rect, (ScreenRect{0, 0, 1920, 1080}));

    // Splits the screen into left and right halves 960 pixels wide, with physical sizes in
    // millimetres after the slashes; the left monitor takes the screen output and the right one
    // none.
    ASSERT_EQ(std::system("xrandr --setmonitor L 960/254x1080/286+0+0 screen >/dev/null && "
                          "xrandr --setmonitor R 960/254x1080/286+960+0 none >/dev/null"),
              0);
    monitors = enumerate_monitors(system);
    ASSERT_EQ(monitors.size(), 2u);
    // Rectangles hold right and bottom edges, not sizes, so the right half runs from 960 to 1920.
    EXPECT_EQ(monitors[0], (MonitorEntry{0, ScreenRect{0, 0, 960, 1080}, false}));
    EXPECT_EQ(monitors[1], (MonitorEntry{1, ScreenRect{960, 0, 1920, 1080}, false}));

    TestWindow window({"--title", "Right", "--size", "300x200", "--at", "1200,300"});
    activate(window);
    // A window placed at x=1200 lies within 960..1920, so its monitor is the right half.
    EXPECT_EQ(monitor_rect_of_window(system, window.id()), (ScreenRect{960, 0, 1920, 1080}));
}

TEST_F(X11SystemTest, RunningAppsListsOtherProgramsOnceSortedByName) {
    const std::string other = copy_of_helper("Other-App");
    const std::string loader = copy_of_helper("wine64-preloader");
    TestWindow alpha({"--title", "Alpha"});
    TestWindow other_window({"--title", "Other"}, other, other);
    // Started from a copy named wine64-preloader with a Windows path as its argv[0], so the
    // entry's path is that path and its exe is game.exe.
    TestWindow game({"--title", "Game window"}, loader, "C:\\Games\\Foo\\Game.exe");
    TestWindow untitled({});
    TestWindow dialog({"--title", "Dialog", "--transient-for", std::to_string(alpha.id())});
    // A window of the test program itself is open too and is not listed.
    desktop.open_own_window("Own window");
    activate(untitled);
    activate(dialog);
    activate(game);
    activate(other_window);
    TestWindow alpha_again({"--title", "Alpha again"});
    activate(alpha_again);  // topmost window of the helper program

    const Json apps = list_running_apps(system, cache);
    // Three entries sorted by exe: game.exe, other-app, x11testwindow. The helper's untitled,
    // dialog and Alpha windows merge into one entry titled from the most recently activated.
    ASSERT_EQ(apps.size(), 3u) << apps.dump();
    EXPECT_EQ(apps[0], (Json{{"exe", "game.exe"},
                             {"path", "C:\\Games\\Foo\\Game.exe"},
                             {"title", "Game window"}}));
    EXPECT_EQ(apps[1]["exe"], "other-app");
    EXPECT_EQ(apps[1]["path"], other);
    EXPECT_EQ(apps[1]["title"], "Other");
    EXPECT_EQ(apps[2]["exe"], "x11testwindow");
    EXPECT_EQ(apps[2]["title"], "Alpha again");
}

TEST_F(X11SystemTest, ProcessImagePathsFollowTheWineRule) {
    // For the test process itself the image path is the target of /proc/self/exe.
    EXPECT_EQ(system.process_image_path(static_cast<std::uint32_t>(::getpid())),
              std::filesystem::read_symlink("/proc/self/exe").string());
    const std::string loader = copy_of_helper("wine-preloader");
    // A copy named wine-preloader reports its argv[0] instead of its file.
    ChildProcess wine(loader, "D:\\Games\\GAME.EXE", {"--title", "w"});
    EXPECT_EQ(system.process_image_path(static_cast<std::uint32_t>(wine.pid())),
              "D:\\Games\\GAME.EXE");
    const std::string not_a_loader = copy_of_helper("winecfg");
    ChildProcess plain(not_a_loader, "D:\\Games\\GAME.EXE", {"--title", "p"});
    // A copy named winecfg with the same argv[0] still reports its own file, so only the preloader
    // names switch to argv[0].
    EXPECT_EQ(system.process_image_path(static_cast<std::uint32_t>(plain.pid())), not_a_loader);

    const auto gone_pid = static_cast<std::uint32_t>(plain.pid());
    plain.kill_now();
    EXPECT_EQ(system.process_image_path(gone_pid), std::nullopt);
    EXPECT_EQ(system.process_image_path(0), std::nullopt);
    EXPECT_EQ(system.current_process_id(), static_cast<std::uint32_t>(::getpid()));
    // Elevation matches an effective uid of 0.
    EXPECT_EQ(is_process_elevated(system), ::geteuid() == 0);
}

// Modifier keys set two codes: keycode 105, the right Ctrl key per the binding below, sets both
// 0x11 and 0xA3. Two keycodes may also share one code, as 104 and 36 both give 0x0D.
TEST_F(X11SystemTest, KeysAndButtonsMapToVirtualKeyCodes) {
    // Keycodes of the default evdev keymap with a US layout.
    const std::map<std::uint8_t, std::vector<std::uint16_t>> keys = {
        {37, {0x11, 0xA2}}, {105, {0x11, 0xA3}}, {50, {0x10, 0xA0}}, {62, {0x10, 0xA1}},
        {64, {0x12, 0xA4}}, {108, {0x12, 0xA5}}, {133, {0x5B}},      {134, {0x5C}},
        {38, {0x41}},       {52, {0x5A}},        {10, {0x31}},       {19, {0x30}},
        {67, {0x70}},       {96, {0x7B}},        {191, {0x7C}},      {197, {0x82}},
        {202, {0x87}},      {90, {0x60}},        {91, {0x6E}},       {86, {0x6B}},
        {106, {0x6F}},      {104, {0x0D}},       {36, {0x0D}},       {47, {0xBA}},
        {59, {0xBC}},       {94, {0xE2}},        {49, {0xC0}},       {34, {0xDB}},
        {51, {0xDC}},       {35, {0xDD}},        {48, {0xDE}},       {20, {0xBD}},
        {21, {0xBB}},       {60, {0xBE}},        {61, {0xBF}},       {113, {0x25}},
        {111, {0x26}},      {114, {0x27}},       {116, {0x28}},      {9, {0x1B}},
        {65, {0x20}},       {107, {0x2C}},       {127, {0x13}},      {118, {0x2D}},
        {119, {0x2E}},      {110, {0x24}},       {112, {0x21}},      {23, {0x09}},
        {22, {0x08}},
    };
    KeyboardState state;
    system.read_keys(state);
    // Nothing may be held at the start; a key left down would spoil every comparison below.
    EXPECT_TRUE(state.down.none());
    // The window manager may hold input back while it decides about a grab, so each
    // step waits for the state to settle.
    const auto settles_to = [&](const KeyboardState& expected) {
        return wait_until([&] {
            system.read_keys(state);
            return state.down == expected.down;
        });
    };
    for (const auto& [keycode, vks] : keys) {
        KeyboardState expected;
        for (const std::uint16_t vk : vks)
            expected.down.set(vk);
        // Each key is released and the state awaited empty before the next, so no case sees the
        // previous key still down.
        desktop.key(keycode, true);
        EXPECT_TRUE(settles_to(expected)) << "keycode " << int(keycode) << ": " << state.down;
        desktop.key(keycode, false);
        ASSERT_TRUE(settles_to(KeyboardState{}));
    }

    // A binding read from the real state: Ctrl+F1 held with the right Ctrl key.
    desktop.key(105, true);
    desktop.key(67, true);
    KeyboardState ctrl_f1;
    ctrl_f1.down.set(0x11).set(0xA3).set(0x70);
    EXPECT_TRUE(settles_to(ctrl_f1));
    const auto held = [&](std::uint16_t vk) { return state.is_down(vk); };
    // Ctrl+F1 and a bare Ctrl binding both match the held keys, while Shift+F1 does not because
    // Shift is not down.
    EXPECT_TRUE(hotkey_down(0x70 | kCtrlBit, held));
    EXPECT_TRUE(hotkey_down(kCtrlBit, held));
    EXPECT_FALSE(hotkey_down(0x70 | kShiftBit, held));
    desktop.key(67, false);
    desktop.key(105, false);
    ASSERT_TRUE(settles_to(KeyboardState{}));

    // Buttons are pressed with the pointer at 200,200, over the activated window placed at
    // 100,100.
    TestWindow target({"--title", "Target", "--at", "100,100"});
    activate(target);
    desktop.warp_pointer(200, 200);
    // X buttons 2 and 3 map to 0x04 and 0x02, not in numeric order; buttons 8 and 9 give 0x05 and
    // 0x06.
    const std::map<std::uint8_t, std::uint16_t> buttons = {
        {1, 0x01}, {3, 0x02}, {2, 0x04}, {8, 0x05}, {9, 0x06}};
    for (const auto& [button, vk] : buttons) {
        KeyboardState expected;
        expected.down.set(vk);
        desktop.button(button, true);
        EXPECT_TRUE(settles_to(expected)) << "button " << int(button) << ": " << state.down;
        desktop.button(button, false);
        ASSERT_TRUE(settles_to(KeyboardState{}));
    }
}

TEST_F(X11SystemTest, CursorHiddenByABlankCursorIsNotShowing) {
    TestWindow blank({"--title", "Blank", "--blank-cursor", "--size", "300x300", "--at", "0,0"});
    activate(blank);
    const std::optional<ScreenRect> area = system.client_rect_on_screen(blank.id());
    ASSERT_TRUE(area);
    // The blank cursor applies only over this window, so moving 100 pixels into its client area
    // hides the pointer.
    desktop.warp_pointer(static_cast<std::int16_t>(area->left + 100),
                         static_cast<std::int16_t>(area->top + 100));
    // Compared with == because cursor_showing returns an optional, which is nullopt without a
    // server, as the reconnect test shows.
    EXPECT_TRUE(wait_until([&] { return system.cursor_showing() == false; }));
    // 1500,900 lies outside the 300x300 window at 0,0, so the ordinary cursor shows again.
    desktop.warp_pointer(1500, 900);
    EXPECT_TRUE(wait_until([&] { return system.cursor_showing() == true; }));
}

using WaitClock = ChangeWaiter::Clock;

// Waits for a change of the kind for at most the limit; true when one ended the wait.
bool changes_within(ChangeWaiter& waiter, std::chrono::milliseconds limit) {
    return waiter.wait(WaitClock::now() + limit);
}

// Raw events reach the program wherever the focus is and whoever holds the keyboard,
// and a press too short for any sampling period is still read as a press, once.
TEST_F(X11SystemTest, KeyChangesArriveWhoeverHoldsTheKeyboard) {
    TestWindow target({"--title", "Target", "--at", "100,100"});
    activate(target);
    const std::unique_ptr<ChangeWaiter> keys = system.watch(SystemChange::keys);
    // The waiter is owned by the caller; reporting() must hold before its waits can mean anything.
    ASSERT_TRUE(keys->reporting());
    KeyboardState state;
    system.read_keys(state);
    // With the start state already read and nothing pressed, a 200 ms wait must end at its
    // deadline with false.
    EXPECT_FALSE(changes_within(*keys, 200ms));

    // A second client grabs the whole keyboard on the root window, so ordinary key events go to
    // it; the raw events must still reach the waiter.
    xcb_connection_t* holder = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(holder)).data->root;
    Reply<xcb_grab_keyboard_reply_t> grab{
        xcb_grab_keyboard_reply(holder,
                                xcb_grab_keyboard(holder, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr)};
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);

    constexpr std::uint8_t kF1Keycode = 67;
    desktop.key(kF1Keycode, true);
    ASSERT_TRUE(changes_within(*keys, 5s));
    system.read_keys(state);
    EXPECT_TRUE(state.is_down(0x70));
    desktop.key(kF1Keycode, false);
    ASSERT_TRUE(changes_within(*keys, 5s));
    system.read_keys(state);
    EXPECT_FALSE(state.is_down(0x70));

    // Down and up again within 2 ms, both before the next read: read as down once.
    const auto reads_up_again = [&](std::uint16_t vk) {
        return wait_until([&] {
            system.read_keys(state);
            return !state.is_down(vk);
        });
    };
    // Press and release both land before the next read: the first read shows F1 (0x70) down and a
    // later one up, never losing the press.
    desktop.key(kF1Keycode, true);
    std::this_thread::sleep_for(2ms);
    desktop.key(kF1Keycode, false);
    ASSERT_TRUE(changes_within(*keys, 5s));
    std::this_thread::sleep_for(50ms);  // the release is in too
    system.read_keys(state);
    EXPECT_TRUE(state.is_down(0x70));
    EXPECT_TRUE(reads_up_again(0x70));
    // Disconnecting the grabbing client ends its grab before the button checks.
    xcb_disconnect(holder);

    desktop.warp_pointer(200, 200);
    // Press and release are sent back to back, so the first read must still show button 1 as 0x01.
    desktop.button(1, true);
    desktop.button(1, false);
    ASSERT_TRUE(changes_within(*keys, 5s));
    std::this_thread::sleep_for(50ms);
    system.read_keys(state);
    EXPECT_TRUE(state.is_down(0x01));
    EXPECT_TRUE(reads_up_again(0x01));

    // Another thread ends a wait that nothing else would end.
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        keys->wake();
    });
    // A wait with no deadline ends only on a change or wake(); true reports that the wake ended
    // it.
    EXPECT_TRUE(keys->wait(std::nullopt));
    waker.join();
}

// The overlay watcher sleeps until what it probes changes: each of these ends a wait,
// and a wait that nothing ends says so at its deadline.
TEST_F(X11SystemTest, DesktopChangesEndAWait) {
    TestWindow first({"--title", "First", "--size", "300x200", "--at", "50,60"});
    TestWindow blank(
        {"--title", "Blank", "--blank-cursor", "--size", "300x300", "--at", "700,100"});
    // Both managed first: the window manager activates a window as it takes it in, which
    // under load could come late enough to be the change a step below waits for.
    activate(blank);
    activate(first);
    const std::unique_ptr<ChangeWaiter> changes = system.watch(SystemChange::desktop);
    ASSERT_TRUE(changes->reporting());
    // Drains changes until 300 ms pass without one, so the next wait sees only what the following
    // step causes.
    const auto settled = [&] {
        // Follows the window in front, as the watcher's probe does, and lets the
        // window manager's own traffic pass.
        system.foreground_window();
        while (changes_within(*changes, 300ms)) {
            system.foreground_window();
        }
    };
    settled();
    // After settling, a quiet wait must end at its deadline with false.
    EXPECT_FALSE(changes_within(*changes, 300ms));

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"another window activated",
         [&] {
             desktop.activate(blank.id());
             desktop.wake_window_manager();
         }},
        {"the window in front moved",
         [&] {
             // xdotool moves the window in front through the server; the next step resizes it the
             // same way.
             std::system(("xdotool windowmove " + std::to_string(blank.id()) + " 600 150").c_str());
         }},
        {"the window in front resized",
         [&] {
             std::system(("xdotool windowsize " + std::to_string(blank.id()) + " 320 320").c_str());
         }},
        {"the pointer image changed", [&] { desktop.warp_pointer(760, 260); }},
        {"the window in front asked the compositing manager to stop blending",
         [&] {
             const std::uint32_t bypass = 1;
             xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, blank.id(),
                                 desktop.atom("_NET_WM_BYPASS_COMPOSITOR"), XCB_ATOM_CARDINAL, 32,
                                 1, &bypass);
             // sync ensures the property change has reached the server before the wait starts.
             desktop.sync();
         }},
        {"the window in front minimised", [&] { desktop.iconify(blank.id()); }},
        {"the monitors changed",
         [&] { std::system("xrandr --setmonitor W 640/169x480/127+0+0 none >/dev/null"); }},
        {"a compositing manager started",
         [&] {
             // Owning the _NET_WM_CM_S0 selection is how a compositing manager announces itself
             // for screen 0; a window of the Desktop helper takes it here.
             xcb_set_selection_owner(desktop.connection(), desktop.open_own_window("manager"),
                                     desktop.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
             desktop.sync();
         }},
    };
    for (const auto& [name, change] : steps) {
        // Settling before each step makes sure the change that ends the wait is the step's own,
        // not a leftover from the one before.
        settled();
        change();
        EXPECT_TRUE(changes_within(*changes, 5s)) << name;
    }
}

TEST(X11SystemConnection, ReconnectsAfterTheServerWentAway) {
    auto start_server = [](const std::string& display) {
        std::vector<std::string> args{display};
        for (const char* a :
             {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"}) {
            args.emplace_back(a);
        }
        // -displayfd 1 makes Xvfb print the display number it took on standard output, read back
        // through first_line.
        return std::make_unique<ChildProcess>("/usr/bin/Xvfb", "Xvfb", args);
    };
    // Far above the numbers the other tests' servers take (the lowest free ones): once
    // this server is gone, no other may take its number before it comes back.
    const std::string display = ":" + std::to_string(600 + ::getpid() % 300);
    auto server = start_server(display);
    // The server must have taken exactly the requested number, or the reconnection below would
    // target another server.
    ASSERT_EQ(":" + server->first_line(), display);
    X11System system(display);
    ASSERT_EQ(system.monitors().size(), 1u);

    const std::unique_ptr<ChangeWaiter> key_changes = system.watch(SystemChange::keys);
    ASSERT_TRUE(key_changes->reporting());
    server->stop();
    KeyboardState keys;
    keys.down.set(0x41);
    // With the server stopped, read_keys clears the state: the preset 0x41 must be gone.
    system.read_keys(keys);
    EXPECT_TRUE(keys.down.none());
    // The caller polls until the server is back: a wait without a deadline ends at once.
    EXPECT_FALSE(key_changes->reporting());
    EXPECT_TRUE(key_changes->wait(std::nullopt));
    // Every query gives its empty value while the server is away: no monitors, window 0 and no
    // cursor answer.
    EXPECT_TRUE(system.monitors().empty());
    EXPECT_EQ(system.foreground_window(), 0u);
    EXPECT_EQ(system.cursor_showing(), std::nullopt);

    server = start_server(display);
    ASSERT_EQ(":" + server->first_line(), display);
    // The same X11System object reaches the restarted server; the test polls until the monitor
    // count and the waiter's reporting recover.
    EXPECT_TRUE(wait_until([&] { return system.monitors().size() == 1u; }));
    EXPECT_TRUE(wait_until([&] { return key_changes->reporting(); }));

    // Each thread has its own connection.
    std::size_t other_thread_monitors = 0;
    // The new thread's first call opens its own connection, which must also reach the restarted
    // server.
    std::thread([&] { other_thread_monitors = system.monitors().size(); }).join();
    EXPECT_EQ(other_thread_monitors, 1u);
}

TEST_F(X11SystemTest, OnlyWestonKeepsTheOverlayBelowOtherWindows) {
    // Openbox runs here: a Wayland session's window manager other than weston's.
    EXPECT_TRUE(X11System({}, DesktopSession::wayland).overlay_shows_on_top());
    // Weston's names itself so on its check window.
    const xcb_window_t check = desktop.open_own_window("Weston WM");
    // The root's _NET_SUPPORTING_WM_CHECK is pointed at a window named Weston WM, so a
    // Wayland-session X11System reports that the overlay does not show on top.
    xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, desktop.root(),
                        desktop.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1, &check);
    desktop.sync();
    EXPECT_FALSE(X11System({}, DesktopSession::wayland).overlay_shows_on_top());
    // The name only counts in a Wayland session; under x11 the overlay still shows on top.
    EXPECT_TRUE(X11System({}, DesktopSession::x11).overlay_shows_on_top());
}

TEST_F(X11SystemTest, BlendingIsReadFromTheManagersSelectionAndTheWindowsWish) {
    EXPECT_TRUE(system.window_shapes_supported());
    // openbox blends nothing.
    EXPECT_FALSE(system.compositing_manager_running());
    const xcb_window_t manager = desktop.open_own_window("manager");
    xcb_set_selection_owner(desktop.connection(), manager, desktop.atom("_NET_WM_CM_S0"),
                            XCB_CURRENT_TIME);
    desktop.sync();
    // Once a window owns _NET_WM_CM_S0, a compositing manager counts as running.
    EXPECT_TRUE(system.compositing_manager_running());

    TestWindow game({"--title", "Game"});
    const auto set = [&](const char* name, std::optional<std::uint32_t> value) {
        if (value) {
            xcb_change_property(desktop.connection(), XCB_PROP_MODE_REPLACE, game.id(),
                                desktop.atom(name), XCB_ATOM_CARDINAL, 32, 1, &*value);
        } else {
            xcb_delete_property(desktop.connection(), game.id(), desktop.atom(name));
        }
        desktop.sync();
    };
    // A _KDE_NET_WM_BLOCK_COMPOSITING value of 1 bypasses even next to a bypass value of 2; a
    // bypass value of 1 alone also bypasses.
    const struct {
        std::optional<std::uint32_t> bypass;
        std::optional<std::uint32_t> block;
        bool bypasses;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {1, std::nullopt, true},
        // 2 asks to keep blending; 0 leaves it to the manager.
        {2, std::nullopt, false},
        {0, std::nullopt, false},
        {std::nullopt, 1, true},
        {2, 1, true},
    };
    // Each case sets or deletes both properties, so nothing carries over from the case before.
    for (const auto& c : cases) {
        set("_NET_WM_BYPASS_COMPOSITOR", c.bypass);
        set("_KDE_NET_WM_BLOCK_COMPOSITING", c.block);
        // 99 in the message stands for a deleted property.
        EXPECT_EQ(system.window_bypasses_compositing(game.id()), c.bypasses)
            << c.bypass.value_or(99) << " " << c.block.value_or(99);
    }
    // Window 0 never counts as bypassing.
    EXPECT_FALSE(system.window_bypasses_compositing(0));
}

TEST(DesktopSession, IsWaylandWhenTheEnvironmentSaysSo) {
    struct Case {
        const char* wayland_display;
        const char* session_type;
        DesktopSession expected;
    };
    // A non-empty Wayland display name alone makes the session Wayland, even when the session type
    // says x11; with an empty or unset name, only a session type of wayland does.
    const Case cases[] = {
        {nullptr, nullptr, DesktopSession::x11},
        {"", "x11", DesktopSession::x11},
        {"", "tty", DesktopSession::x11},
        {"wayland-0", nullptr, DesktopSession::wayland},
        {"wayland-1", "x11", DesktopSession::wayland},
        {nullptr, "wayland", DesktopSession::wayland},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(x11::desktop_session_of(c.wayland_display, c.session_type), c.expected)
            << (c.wayland_display ? c.wayland_display : "(unset)") << " "
            << (c.session_type ? c.session_type : "(unset)");
    }
    // The session passed to the constructor is what desktop_session reports.
    EXPECT_EQ(X11System({}, DesktopSession::wayland).desktop_session(), DesktopSession::wayland);
}

}  // namespace
}  // namespace tarvex
