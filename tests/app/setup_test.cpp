/*
 * Tests setup_app and the tray, window and quit handlers against an AppFixture whose fake host
 * records each call as a string in host.calls, so tests can assert the order of side effects. The
 * Setup fixture points XDG_CONFIG_HOME at a temporary folder for this process, so the data folder
 * that setup creates lands there, and the destructor removes it. params() builds SetupParams whose
 * thread-start callbacks only log themselves and report success. A test can replace any one of
 * them to make that step fail.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app_fixture.h"

namespace tarvex::testing {
namespace {

struct Setup : AppFixture {
    std::vector<std::string> threads;
    // The overlay handle as the watcher callback reads it when it starts. Comparing it with the
    // fake's handle shows the overlay handle is published before the watcher runs.
    WindowHandle overlay_seen_by_watcher = 0;
    // Keyed by process id so separate test processes neither share nor delete each other's folder.
    std::filesystem::path config_home =
        std::filesystem::path(::testing::TempDir()) / ("setup-" + std::to_string(::getpid()));

    // Set in the constructor so it is in place before any test calls setup_app; the final 1
    // overwrites any inherited value.
    Setup() { ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1); }
    ~Setup() override {
        std::filesystem::remove_all(config_home);
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // minimized defaults to false, so only tests that pass true exercise the start-in-tray path.
    SetupParams params(bool minimized = false) {
        return SetupParams{
            .minimized = minimized,
            .start_overlay_watcher =
                [this](App& a) {
                    overlay_seen_by_watcher = a.overlay.overlay_window.load();
                    threads.push_back("overlay-watcher");
                    // Also logged in host.calls so thread starts and host calls appear in one
                    // ordered list.
                    host.calls.push_back("thread overlay-watcher");
                    return true;
                },
            .start_hotkey_poller =
                [this](App&) {
                    host.calls.push_back("thread hotkeys");
                    return true;
                },
            .spawn_update_checker =
                [this](App&) {
                    host.calls.push_back("thread update-checker");
                    return true;
                },
            .tray_png = {},
        };
    }
};

TEST_F(Setup, BuildsEverythingInOrder) {
    // nullopt means success; any failure comes back as its message string.
    ASSERT_EQ(setup_app(app, params()), std::nullopt);
    // The overlay is created, sized, made click-through and has its handle read before any thread
    // starts. The tray comes after the threads, the main window is shown only after the tray, and
    // the update checker starts last.
    const std::vector<std::string> expected = {
        "create_window overlay",
        "set_physical_size overlay 512x512",
        "ignore_cursor_events overlay",
        "native_handle overlay",
        "thread overlay-watcher",
        "thread hotkeys",
        "create_tray main",
        "show main",
        "unminimize main",
        "focus main",
        "thread update-checker",
    };
    EXPECT_EQ(host.calls, expected);
    // The watcher saw the handle the fake gave the overlay, not the initial 0.
    EXPECT_EQ(overlay_seen_by_watcher, host.next_handle);
    // The folder is named after the identifier and placed under XDG_CONFIG_HOME.
    const auto data_folder = config_home / "io.tarvex.desktop";
    EXPECT_TRUE(std::filesystem::is_directory(data_folder));
    // It keeps tokens: only the user may enter it.
    EXPECT_EQ(std::filesystem::status(data_folder).permissions(),
              std::filesystem::perms::owner_all);

    ASSERT_EQ(host.created.size(), 1u);
    const WindowSpec& spec = host.created[0];
    EXPECT_EQ(spec.page, "index.html?overlay=1");
    EXPECT_EQ(spec.title, "Tarvex crosshair");
    EXPECT_TRUE(spec.transparent && spec.always_on_top && spec.skip_taskbar);
    // The overlay starts hidden and unfocused and cannot be resized.
    EXPECT_FALSE(spec.decorations || spec.shadow || spec.resizable || spec.visible || spec.focused);

    ASSERT_TRUE(host.tray);
    EXPECT_EQ(host.tray->tooltip, "Tarvex");
    // The pair of empty strings is the separator item between toggle and quit.
    std::vector<std::pair<std::string, std::string>> menu;
    for (const auto& item : host.tray->menu)
        menu.emplace_back(item.id, item.text);
    const std::vector<std::pair<std::string, std::string>> expected_menu = {
        {"open", "Open Tarvex"},
        {"toggle", "Show / hide crosshair"},
        {"", ""},
        {"quit", "Quit Tarvex"}};
    EXPECT_EQ(menu, expected_menu);
}

TEST_F(Setup, MinimizedShowsNoMainWindow) {
    ASSERT_EQ(setup_app(app, params(true)), std::nullopt);
    // With minimized set, the show, unminimize and focus steps are skipped, but the update checker
    // still starts last.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "show main"), 0);
    EXPECT_EQ(host.calls.back(), "thread update-checker");

    // A left click on the tray icon shows it.
    host.tray->on_icon({TrayIconEvent::Kind::click, MouseButton::left, true});
    EXPECT_EQ(host.calls.back(), "focus main");
}

TEST_F(Setup, FailuresStopSetupWithTheirMessage) {
    {
        // host.failing maps a host method name to the error text the fake returns for it.
        host.failing["ignore_cursor_events"] = "no input shape";
        // The host's error is prefixed with the step that failed.
        EXPECT_EQ(setup_app(app, params()), "creating the overlay window: no input shape");
        // Setup stops before any thread starts and leaves the overlay handle at 0.
        EXPECT_TRUE(threads.empty());
        EXPECT_EQ(overlay.overlay_window.load(), 0u);
        // Cleared so that each later case fails only at the step it breaks.
        host.failing.clear();
    }
    struct Case {
        std::function<void(SetupParams&)> breaks;
        std::string message;
    };
    // Each case makes one callback return false. A false callback carries no error text, so the
    // message is just the fixed text for that step.
    const Case cases[] = {
        {[](SetupParams& p) { p.start_overlay_watcher = [](App&) { return false; }; },
         "starting the overlay watcher"},
        {[](SetupParams& p) { p.start_hotkey_poller = [](App&) { return false; }; },
         "starting the hotkey poller"},
        {[](SetupParams& p) { p.spawn_update_checker = [](App&) { return false; }; },
         "failed to spawn thread"},
    };
    // setup_app runs again on the same app for each case, each time with fresh params.
    for (const Case& c : cases) {
        SetupParams p = params();
        c.breaks(p);
        EXPECT_EQ(setup_app(app, p), c.message);
    }
    // Tray creation fails only after all thread starts have succeeded.
    host.failing["create_tray"] = "bad picture";
    EXPECT_EQ(setup_app(app, params()), "creating the tray icon: bad picture");
}

TEST_F(Setup, TrayMenu) {
    ASSERT_EQ(setup_app(app, params(true)), std::nullopt);
    // Cleared so only calls made from the menu are checked.
    host.calls.clear();

    // enabled starts false, so the first toggle turns it on.
    host.tray->on_menu("toggle");
    EXPECT_TRUE(snapshot_overlay_config(overlay).enabled);
    host.tray->on_menu("toggle");
    EXPECT_FALSE(snapshot_overlay_config(overlay).enabled);
    // Each toggle bumps config_generation by one, so two toggles give 2.
    EXPECT_EQ(overlay.config_generation.load(), 2u);
    // Each flip sends the new value to the main window as an event.
    ASSERT_EQ(host.emitted.size(), 2u);
    EXPECT_EQ(host.emitted[0].label, "main");
    EXPECT_EQ(host.emitted[0].event, "tarvex://enabled");
    EXPECT_EQ(host.emitted[0].payload, Json(true));
    EXPECT_EQ(host.emitted[1].payload, Json(false));

    host.tray->on_menu("Open");  // ids are exact; unknown ones do nothing
    host.tray->on_menu("");
    EXPECT_TRUE(host.calls.empty());
    host.tray->on_menu("open");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
    // Nothing listens for the quit event here, so quitting exits at once with code 0.
    host.tray->on_menu("quit");
    EXPECT_EQ(host.exit_code, 0);

    // A broken configuration lock: no flip, no event, the generation still grows.
    break_lock(overlay.config);
    host.tray->on_menu("toggle");
    // The generation is 3 even though nothing flipped.
    EXPECT_EQ(overlay.config_generation.load(), 3u);
    EXPECT_EQ(host.emitted.size(), 2u);
}

TEST_F(Setup, OnlyALeftClickReleaseShowsTheMainWindow) {
    ASSERT_EQ(setup_app(app, params(true)), std::nullopt);
    host.calls.clear();
    using Kind = TrayIconEvent::Kind;
    // Every one of these differs from the accepted event in kind, button or the third field.
    for (const TrayIconEvent& ignored : {
             TrayIconEvent{Kind::click, MouseButton::left, false},
             TrayIconEvent{Kind::click, MouseButton::right, true},
             TrayIconEvent{Kind::click, MouseButton::middle, true},
             TrayIconEvent{Kind::double_click, MouseButton::left, true},
             TrayIconEvent{Kind::enter, MouseButton::left, false},
             TrayIconEvent{Kind::move, MouseButton::left, false},
             TrayIconEvent{Kind::leave, MouseButton::left, false},
         }) {
        // Called directly; the tray's on_icon reaches the same handler.
        handle_tray_icon_event(app, ignored);
    }
    EXPECT_TRUE(host.calls.empty());
    handle_tray_icon_event(app, {Kind::click, MouseButton::left, true});
    EXPECT_EQ(host.calls.front(), "show main");
}

TEST_F(Setup, CloseGoesToTheTrayOrEndsTheProgram) {
    // true means the close was handled by hiding the window instead of closing it.
    EXPECT_TRUE(on_main_window_event(app, "main", WindowEvent::close_requested));
    EXPECT_EQ(host.calls, std::vector<std::string>{"hide main"});
    // exit_code is empty until something ends the program.
    EXPECT_FALSE(host.exit_code);

    // Other labels and other events are not handled and make no host call.
    EXPECT_FALSE(on_main_window_event(app, "overlay", WindowEvent::close_requested));
    EXPECT_FALSE(on_main_window_event(app, "main", WindowEvent::other));
    EXPECT_EQ(host.calls.size(), 1u);

    // With close_to_tray off, the close is not handled and the program ends with code 0.
    app.close_to_tray.store(false);
    EXPECT_FALSE(on_main_window_event(app, "main", WindowEvent::close_requested));
    EXPECT_EQ(host.exit_code, 0);
}

// A main window that listens for the quit writes what it has not saved first: the
// program ends when it says so, or when the wait runs out.
TEST_F(Setup, QuittingWaitsForTheMainWindowToSave) {
    // An empty optional converts to false, so this asserts success.
    ASSERT_FALSE(setup_app(app, params()));
    app.close_to_tray.store(false);
    // Marking the main window as a listener for the quit event switches quitting to the save-first
    // path.
    host.listened = {"main tarvex://quit"};
    const std::function<void()> ways[] = {
        [&] { host.tray->on_menu("quit"); },
        [&] { EXPECT_TRUE(on_main_window_event(app, "main", WindowEvent::close_requested)); },
    };
    // The tray's quit item and a close with close_to_tray off both take the same path.
    for (const auto& quit : ways) {
        host.calls.clear();
        host.emitted.clear();
        // Cleared so each way starts a fresh quit.
        app.quitting.store(false);
        quit();
        // The window is hidden, and an exit is scheduled 15000 ms later as the fallback.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"hide main", "post_after 15000"}));
        ASSERT_EQ(host.emitted.size(), 1u);
        EXPECT_EQ(host.emitted[0].label, "main");
        EXPECT_EQ(host.emitted[0].event, "tarvex://quit");
        EXPECT_FALSE(host.exit_code);
        // Asked again meanwhile: still waiting, the window kept for its page.
        host.tray->on_menu("quit");
        EXPECT_TRUE(on_main_window_event(app, "main", WindowEvent::close_requested));
        EXPECT_EQ(host.emitted.size(), 1u);
        EXPECT_EQ(host.delayed.size(), 1u);
        // Running the scheduled task ends the program with code 0.
        host.run_delayed();
        EXPECT_EQ(host.exit_code, 0);
        host.exit_code.reset();
    }
}

TEST_F(Setup, CloseWithoutAShownTrayIconEndsTheProgramAsWithTheSettingOff) {
    // A hidden tray icon overrides close_to_tray, even though that setting is still on.
    host.tray_is_shown = false;
    EXPECT_FALSE(on_main_window_event(app, "main", WindowEvent::close_requested));
    EXPECT_EQ(host.exit_code, 0);

    // The icon came back: the next close goes to the tray again.
    host.exit_code.reset();
    host.calls.clear();
    host.tray_is_shown = true;
    EXPECT_TRUE(on_main_window_event(app, "main", WindowEvent::close_requested));
    EXPECT_EQ(host.calls, std::vector<std::string>{"hide main"});
    EXPECT_FALSE(host.exit_code);
}

TEST_F(Setup, ASecondStartShowsTheMainWindowWhateverItsArguments) {
    // The arguments and working directory are ignored, so even --minimized shows the main window.
    on_second_instance(app, {"tarvex", "--minimized"}, "/tmp");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));

    host.calls.clear();
    // With no main window, showing makes no host call at all.
    host.windows.erase("main");
    show_main_window(app);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Setup, ShowingIgnoresErrors) {
    // Errors from show and unminimize do not stop the remaining steps.
    host.failing["show"] = "gone";
    host.failing["unminimize"] = "gone";
    show_main_window(app);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
}

}  // namespace
}  // namespace tarvex::testing
