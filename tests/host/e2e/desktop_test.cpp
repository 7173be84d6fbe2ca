// The real program on a private X desktop (Xvfb + openbox + xcompmgr), observed from
// outside and, where page state is involved, through the automation channel.
#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>
#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "desktop.h"
#include "e2e/editor_page.h"
#include "e2e/main_window.h"
#include "e2e/screenshot.h"
#include "files/link_kinds.h"
#include "host/page_call_bound.h"
#include "session_bus.h"

namespace tarvex::e2e {
namespace {

// Object members may arrive in another order through the automation channel.
nlohmann::json unordered(const Json& value) {
    return nlohmann::json::parse(value.dump());
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Calls a method of the tray item as the desktop's tray host does.
bool call_tray_item(SessionBus& bus, const StandInTrayWatcher::Item& item, const char* method,
                    GVariant* arguments) {
    GError* failure = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(
        bus.connection(), item.bus_name.c_str(), item.object_path.c_str(),
        "org.kde.StatusNotifierItem", method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &failure);
    if (answer)
        g_variant_unref(answer);
    if (failure) {
        ADD_FAILURE() << method << ": " << failure->message;
        g_error_free(failure);
    }
    return answer != nullptr;
}

struct Desktop : ::testing::Test {
    FreshHome home;
    XProbe x;
    std::map<std::string, std::string> environment = home.environment();
    std::optional<Program> program;
    std::optional<Automation> automation;

    void start(const std::vector<std::string>& arguments = {},
               const std::optional<std::filesystem::path>& stderr_file = std::nullopt) {
        program.emplace(arguments, environment, stderr_file);
        automation.emplace(home.root / "automation.sock");
        // Setup has run once the tray exists; the pages are usable once they have loaded.
        ASSERT_TRUE(eventually([&] {
            return automation->request({{"op", "tray-icon"}, {"kind", "double_click"}})
                .value("ok", false);
        }));
        for (const char* window : {"main", "overlay"})
            ASSERT_TRUE(automation->wait_ready(window)) << window;
        // Once the library is read the main window publishes its saved settings, which
        // would undo a nudge or a toggle a test made before.
        ASSERT_TRUE(main_window_started(*automation));
    }

    // Where a screenshot of the running test is kept.
    static std::filesystem::path artifacts(const std::string& name) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::filesystem::path(ARTIFACTS_DIR) / info->name() / (name + ".png");
    }

    // Starts the program on a desktop whose tray host shows the item it registers.
    void start_with_tray(SessionBus& bus, StandInTrayWatcher& watcher,
                         std::optional<StandInTrayWatcher::Item>& item) {
        ASSERT_TRUE(eventually([&] { return watcher.ready(); }));
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        start();
        ASSERT_TRUE(eventually([&] { return (item = watcher.item()).has_value(); }));
        ASSERT_TRUE(eventually([&] { return state()["trayShown"] == true; }));
    }

    // The Settings page's "Keep running in the tray" switch: [checked, disabled].
    Json tray_switch() {
        return automation->eval("main",
                                "const toggle = document.querySelector("
                                "'[role=switch][aria-label=\"Keep running in the tray\"]');"
                                "return toggle && [toggle.getAttribute('aria-checked'), "
                                "toggle.disabled];");
    }

    Json state() { return automation->state(); }
    bool settle() { return automation->settle(); }

    Json invoke(const std::string& window, const std::string& command, const Json& args) {
        return automation->invoke(window, command, args);
    }

    std::uint32_t window_titled(const std::string& title) {
        std::optional<std::uint32_t> found;
        EXPECT_TRUE(eventually([&] { return (found = x.find(title)).has_value(); })) << title;
        return found.value_or(0);
    }

    // A main window never shown yet may have no X window at all.
    bool main_shown() {
        const std::optional<std::uint32_t> main = x.find("Tarvex");
        return main && x.facts(*main).mapped;
    }
    bool main_minimised() {
        return has(x.facts(window_titled("Tarvex")).net_wm_state, "_NET_WM_STATE_HIDDEN");
    }
};

TEST_F(Desktop, StartsWithItsMainWindowAndAClickThroughOverlay) {
    start();
    const std::uint32_t main = window_titled("Tarvex");
    ASSERT_TRUE(eventually([&] { return x.facts(main).mapped; }));
    const XWindowFacts main_facts = x.facts(main);
    EXPECT_EQ(main_facts.width, 1240);
    EXPECT_EQ(main_facts.height, 860);
    EXPECT_EQ(main_facts.motif_decorations, 0u);
    EXPECT_TRUE(eventually([&] { return x.active_window() == main; }));

    const std::uint32_t overlay = window_titled("Tarvex crosshair");
    const XWindowFacts facts = x.facts(overlay);
    EXPECT_EQ(facts.width, 512);
    EXPECT_EQ(facts.height, 512);
    EXPECT_TRUE(has(facts.net_wm_state, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(has(facts.net_wm_state, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_EQ(facts.motif_decorations, 0u);
    EXPECT_EQ(facts.input_rectangles, 0u);
    EXPECT_EQ(state()["overlayWindow"], overlay);
    EXPECT_EQ(x.taskbar_windows(), std::vector<std::uint32_t>{main});
    // The overlay page announced itself to the main window.
    EXPECT_TRUE(eventually([&] {
        const Json sent = automation->value({{"op", "events"}});
        return std::find(sent.begin(), sent.end(), "tarvex://overlay-ready") != sent.end();
    }));

    // The watcher keeps the overlay hidden while it is turned off (here from the tray,
    // which the main window follows).
    EXPECT_TRUE(eventually([&] {
        if (state()["enabled"] == true)
            automation->value({{"op", "tray-menu"}, {"id", "toggle"}});
        return !x.facts(overlay).mapped && state()["enabled"] == false;
    }));
}

TEST_F(Desktop, ClicksFallThroughTheShownOverlay) {
    start({"--minimized"});  // nothing of ours but the overlay over the game
    const std::uint32_t game = x.create_window(0, 0, 1920, 1080);
    ASSERT_TRUE(eventually([&] { return x.facts(game).mapped; }));
    const std::uint32_t overlay = window_titled("Tarvex crosshair");
    ASSERT_TRUE(eventually([&] {
        if (state()["enabled"] == false)
            automation->value({{"op", "tray-menu"}, {"id", "toggle"}});
        return x.facts(overlay).mapped;
    }));
    EXPECT_TRUE(has(x.facts(overlay).net_wm_state, "_NET_WM_STATE_ABOVE"));

    // A click in the middle of the overlay reaches the window below it.
    const auto [left, top] = x.position(overlay);
    const std::string click = "xdotool mousemove " + std::to_string(left + 256) + " " +
                              std::to_string(top + 256) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(eventually([&] { return x.button_presses(game) == 1; }));
    EXPECT_NE(x.active_window(), overlay);
}

TEST_F(Desktop, PagesInvokeCommands) {
    start();
    EXPECT_EQ(unordered(invoke("main", "runtime_info", Json::object())),
              unordered(Json{{"value", {{"platform", "linux"}, {"architecture", "x86_64"}}}}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(invoke("overlay", "overlay_set_nudge", {{"x", 5000}, {"y", -9999}}),
              (Json{{"value", nullptr}}));
    EXPECT_EQ(unordered(state()["nudge"]), unordered(Json{{"x", 4000}, {"y", -4000}}));

    EXPECT_EQ(invoke("main", "overlay_set_nudge", {{"x", 0.5}, {"y", 1}})["error"],
              "invalid args `x` for command `overlay_set_nudge`: invalid type: floating point "
              "`0.5`, expected i32");
    EXPECT_EQ(invoke("main", "Runtime_info", Json::object())["error"],
              "command `Runtime_info` not found");
    EXPECT_EQ(unordered(state()["nudge"]), unordered(Json{{"x", 4000}, {"y", -4000}}));

    // Already elevated (root) nothing happens; otherwise, without pkexec or a polkit
    // agent here, the prompt counts as failed.
    const Json relaunch = invoke("main", "relaunch_as_admin", Json::object());
    if (::geteuid() == 0) {
        EXPECT_EQ(relaunch, (Json{{"value", nullptr}}));
    } else {
        EXPECT_EQ(relaunch["error"],
                  "The system did not start Tarvex as administrator (the prompt was declined or "
                  "failed).");
    }
    EXPECT_TRUE(program->running());
    EXPECT_EQ(automation->eval("main", "return await window.__TARVEX__.version()"), "0.1.0");

    // The asset scheme serves the table and nothing else.
    EXPECT_EQ(automation->eval("main",
                               "const r = await fetch('/index.html'); "
                               "return [r.status, r.headers.get('content-type')];"),
              (Json{200, "text/html"}));
    EXPECT_EQ(automation->eval("main", "return (await fetch('/../../etc/passwd')).status"), 404);

    // The answer may not arrive before the process ends.
    automation->request({{"op", "eval"},
                         {"window", "main"},
                         {"script", "await window.__TARVEX__.invoke('quit_app', {});"}});
    EXPECT_EQ(program->wait_exit(), 0);
}

TEST_F(Desktop, MinimizedStartShowsTheMainWindowOnlyFromTheTray) {
    start({"--minimized"});
    EXPECT_FALSE(main_shown());
    automation->value({{"op", "tray-icon"}, {"button", "right"}, {"released", true}});
    automation->value({{"op", "tray-icon"}, {"button", "left"}, {"released", false}});
    EXPECT_FALSE(main_shown());
    automation->value({{"op", "tray-icon"}, {"button", "left"}, {"released", true}});
    EXPECT_TRUE(eventually([&] { return main_shown(); }));
}

TEST_F(Desktop, TrayToggleFlipsEnabledAndTellsTheMainWindow) {
    start();
    automation->eval("main",
                     "window.seen = []; "
                     "await window.__TARVEX__.listen('tarvex://enabled', (v) => seen.push(v));");
    ASSERT_TRUE(settle());
    const bool before = state()["enabled"] == true;
    automation->value({{"op", "tray-menu"}, {"id", "toggle"}});
    EXPECT_EQ(state()["enabled"], !before);
    EXPECT_TRUE(eventually([&] { return automation->eval("main", "return seen.length") == 1; }));
    ASSERT_TRUE(settle());
    automation->value({{"op", "tray-menu"}, {"id", "toggle"}});
    EXPECT_EQ(state()["enabled"], before);
    EXPECT_TRUE(eventually([&] { return automation->eval("main", "return seen.length") == 2; }));
    EXPECT_EQ(automation->eval("main", "return seen"), (Json{!before, before}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(state()["enabled"], before);  // the main window followed

    // Pages reach each other the same way.
    automation->eval("overlay",
                     "await window.__TARVEX__.emitTo('main', 'tarvex://overlay-ready', null);");
    automation->eval("main",
                     "window.ready = 0; "
                     "await window.__TARVEX__.listen('tarvex://overlay-ready', () => ready++);");
    automation->eval("overlay",
                     "await window.__TARVEX__.emitTo('main', 'tarvex://overlay-ready', null);");
    EXPECT_TRUE(eventually([&] { return automation->eval("main", "return ready") == 1; }));

    automation->value({{"op", "tray-menu"}, {"id", "quit"}});
    EXPECT_EQ(program->wait_exit(), 0);
}

// Plain openbox has neither a system tray nor a StatusNotifier host: a window hidden to
// the tray would be out of reach, and minimised it would go to a taskbar that is not
// there either. So closing ends the program, as with the setting off; a second start
// brings the window of a program started minimised forward.
TEST_F(Desktop, WithoutATrayCloseEndsTheProgram) {
    start({"--minimized"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(state()["trayShown"], false);
    EXPECT_EQ(state()["closeToTray"], true);
    EXPECT_EQ(
        automation->eval("main", "return await window.__TARVEX__.invoke('host.tray.shown', {})"),
        false);

    // A second start brings the window forward and ends with 0, whatever its flags.
    Program second({"--minimized"}, environment);
    EXPECT_EQ(second.wait_exit(), 0);
    const std::uint32_t main = window_titled("Tarvex");
    EXPECT_TRUE(eventually([&] { return x.facts(main).mapped; }));
    EXPECT_TRUE(eventually([&] { return x.active_window() == main; }))
        << "active " << x.active_window() << ", main " << main;

    // The Settings page holds the switch off and still, the setting kept as it was.
    ASSERT_TRUE(tour_closed(*automation));
    ASSERT_TRUE(click_in_main(*automation, ".nav-rail button[aria-label='Settings']"));
    EXPECT_TRUE(eventually([&] {
        return tray_switch() == Json::array({"false", true});
    })) << tray_switch();
    EXPECT_EQ(state()["closeToTray"], true);

    automation->value({{"op", "close"}, {"window", "main"}});
    EXPECT_EQ(program->wait_exit(), 0);
}

// A desktop of today: the tray icon is a StatusNotifierItem on the session bus, whose
// host shows it and drives its menu over D-Bus.
TEST_F(Desktop, TheTrayItemRegistersOnTheSessionBusAndItsMenuDrivesTheProgram) {
    SessionBus bus;
    StandInTrayWatcher watcher(bus);
    std::optional<StandInTrayWatcher::Item> item;
    ASSERT_NO_FATAL_FAILURE(start_with_tray(bus, watcher, item));

    // The item's title, and the picture it names in the folder it gives.
    GVariant* reply =
        g_dbus_connection_call_sync(bus.connection(), item->bus_name.c_str(),
                                    item->object_path.c_str(), "org.freedesktop.DBus.Properties",
                                    "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_TRUE(reply);
    GVariant* properties = g_variant_get_child_value(reply, 0);
    const char* title = "";
    const char* icon = "";
    const char* icon_folder = "";
    const char* menu = "";
    g_variant_lookup(properties, "Title", "&s", &title);
    g_variant_lookup(properties, "IconName", "&s", &icon);
    g_variant_lookup(properties, "IconThemePath", "&s", &icon_folder);
    g_variant_lookup(properties, "Menu", "&o", &menu);
    EXPECT_STREQ(title, "Tarvex");
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(icon_folder) / (std::string(icon) + ".png")))
        << icon_folder << " " << icon;
    const std::string menu_path = menu;
    g_variant_unref(properties);
    g_variant_unref(reply);

    const std::vector<DbusMenuEntry> entries =
        read_dbus_menu(bus.connection(), item->bus_name, menu_path);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].label, "Open Tarvex");
    EXPECT_EQ(entries[1].label, "Show / hide crosshair");
    EXPECT_TRUE(entries[2].separator);
    EXPECT_EQ(entries[3].label, "Quit Tarvex");
    const auto click = [&](const DbusMenuEntry& entry) {
        GError* failure = nullptr;
        GVariant* done = g_dbus_connection_call_sync(
            bus.connection(), item->bus_name.c_str(), menu_path.c_str(), "com.canonical.dbusmenu",
            "Event", g_variant_new("(isvu)", entry.id, "clicked", g_variant_new_int32(0), 0u),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
        if (done)
            g_variant_unref(done);
        if (failure) {
            ADD_FAILURE() << entry.label << ": " << failure->message;
            g_error_free(failure);
        }
        return done != nullptr;
    };

    const auto call_item = [&](const char* method, GVariant* arguments) {
        return call_tray_item(bus, *item, method, arguments);
    };
    const auto close_main = [&](const std::function<bool()>& until) {
        automation->value({{"op", "close"}, {"window", "main"}});
        return eventually(until);
    };
    ASSERT_TRUE(eventually([&] { return main_shown(); }));
    ASSERT_TRUE(settle());
    // With the item shown, closing hides the window to the tray. A host's left click
    // (Activate, as most hosts send it) brings it back, its middle one
    // (SecondaryActivate) and the menu's first entry too.
    const std::vector<std::pair<std::string, std::function<bool()>>> ways_back = {
        {"Activate", [&] { return call_item("Activate", g_variant_new("(ii)", 10, 10)); }},
        {"SecondaryActivate",
         [&] { return call_item("SecondaryActivate", g_variant_new("(ii)", 10, 10)); }},
        {entries[0].label, [&] { return click(entries[0]); }},
    };
    for (const auto& [way, back] : ways_back) {
        EXPECT_TRUE(close_main([&] { return !main_shown(); })) << way;
        EXPECT_FALSE(main_minimised()) << way;
        ASSERT_TRUE(back()) << way;
        EXPECT_TRUE(eventually([&] { return main_shown(); })) << way;
    }

    // A host that draws no menu of its own (swaybar) asks the item for it, where it was
    // clicked: the menu opens there.
    ASSERT_TRUE(call_item("ContextMenu", g_variant_new("(ii)", 600, 400)));
    std::optional<std::uint32_t> popup;
    ASSERT_TRUE(eventually([&] {
        return (popup = x.find_shown_of_type("_NET_WM_WINDOW_TYPE_POPUP_MENU")).has_value();
    }));
    EXPECT_EQ(x.position(*popup), std::make_pair(600, 400));
    std::system("xdotool key Escape");
    EXPECT_TRUE(eventually([&] { return !x.facts(*popup).mapped; }));

    // The main window hears the host come and go, and closing follows it: without a host
    // the item is nowhere to be seen.
    automation->eval("main",
                     "window.trayShown = [];"
                     "await window.__TARVEX__.listen('host://tray-shown', "
                     "(payload) => window.trayShown.push(payload.shown));");
    // So does the Settings page's switch, off and still while no tray shows.
    ASSERT_TRUE(tour_closed(*automation));
    ASSERT_TRUE(click_in_main(*automation, ".nav-rail button[aria-label='Settings']"));
    ASSERT_TRUE(eventually([&] {
        return tray_switch() == Json::array({"true", false});
    })) << tray_switch();
    watcher.set_host(false);
    EXPECT_TRUE(eventually(
        [&] { return automation->eval("main", "return trayShown") == Json::array({false}); }));
    EXPECT_EQ(state()["trayShown"], false);
    EXPECT_TRUE(eventually([&] { return tray_switch() == Json::array({"false", true}); }));
    watcher.set_host(true);
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main", "return trayShown") == Json::array({false, true});
    }));
    EXPECT_TRUE(eventually([&] { return tray_switch() == Json::array({"true", false}); }));
    EXPECT_TRUE(close_main([&] { return !main_shown(); }));
    ASSERT_TRUE(click(entries[0]));
    EXPECT_TRUE(eventually([&] { return main_shown(); }));

    ASSERT_TRUE(settle());
    const bool enabled = state()["enabled"] == true;
    ASSERT_TRUE(click(entries[1]));
    EXPECT_TRUE(eventually([&] { return state()["enabled"] == !enabled; }));
    ASSERT_TRUE(click(entries[3]));
    EXPECT_EQ(program->wait_exit(), 0);
}

// A window hidden to the tray or minimised while the pointer rests on one of its buttons
// comes back with no control hovered: the pointer went to the tray meanwhile, and nothing
// of that reached the page.
TEST_F(Desktop, AWindowShownAgainShowsNoControlHovered) {
    SessionBus bus;
    StandInTrayWatcher watcher(bus);
    std::optional<StandInTrayWatcher::Item> item;
    ASSERT_NO_FATAL_FAILURE(start_with_tray(bus, watcher, item));
    ASSERT_TRUE(eventually([&] { return main_shown(); }));
    ASSERT_TRUE(tour_closed(*automation));
    const auto [left, top] = x.position(window_titled("Tarvex"));
    // The top left corner of an element of the page, on the screen.
    const auto corner = [&](const std::string& selector) {
        const Json at = automation->eval(
            "main",
            "const r = document.querySelector(" + Json(selector).dump() +
                ").getBoundingClientRect(); return [Math.round(r.left), Math.round(r.top)];");
        return std::pair(left + at[0].get<int>(), top + at[1].get<int>());
    };
    const auto move_pointer = [](std::pair<int, int> to) {
        return std::system(("xdotool mousemove " + std::to_string(to.first) + " " +
                            std::to_string(to.second))
                               .c_str()) == 0;
    };

    for (const std::string button : {"Close", "Minimize"}) {
        SCOPED_TRACE(button);
        // Inside the button clear of its glyph, and the bar just left of the buttons.
        const auto [button_x, button_y] = corner(".window-button[aria-label='" + button + "']");
        const std::pair on_button(button_x + 4, button_y + 4);
        const std::pair on_bar(corner(".title-bar-buttons").first - 4, on_button.second);
        ASSERT_TRUE(move_pointer(on_button));
        Rgb bar;
        ASSERT_TRUE(eventually([&] {
            const std::optional<Screenshot> shot =
                Screenshot::capture(artifacts(button + "-hovered"));
            if (!shot)
                return false;
            bar = shot->at(on_bar.first, on_bar.second);
            return shot->at(on_button.first, on_button.second) != bar;
        }));
        ASSERT_EQ(std::system("xdotool click 1"), 0);
        ASSERT_TRUE(eventually([&] { return !main_shown(); }));
        ASSERT_TRUE(move_pointer({5, 5}));

        ASSERT_TRUE(call_tray_item(bus, *item, "Activate", g_variant_new("(ii)", 5, 5)));
        ASSERT_TRUE(eventually([&] { return main_shown() && !main_minimised(); }));
        // WebKit shows the frame the window had when hidden until the page draws anew.
        const auto drawn_again = [&](const std::string& name) {
            const std::optional<Screenshot> shot = Screenshot::capture(artifacts(button + name));
            return shot ? std::pair(shot->at(on_button.first, on_button.second),
                                    shot->at(on_bar.first, on_bar.second))
                        : std::pair(Rgb{}, Rgb{});
        };
        EXPECT_TRUE(eventually([&] { return drawn_again("-back") == std::pair(bar, bar); }))
            << "the button stayed hovered";
        std::this_thread::sleep_for(500ms);
        EXPECT_EQ(drawn_again("-settled"), std::pair(bar, bar));
    }
}

// Programs in the picker whatever the letter case of their name: a user who opens the
// dialog in the game's folder finds ShooterGame.EXE listed, and only it.
TEST_F(Desktop, TheProgramPickerListsProgramsWhateverTheirLetterCase) {
    const auto games = home.root / "games";
    std::filesystem::create_directory(games);
    std::ofstream(games / "ShooterGame.EXE") << "MZ";
    std::ofstream(games / "readme.txt") << "read me";
    // The dialog opens in the working folder, with its file list focused.
    environment["GSETTINGS_BACKEND"] = "keyfile";
    std::filesystem::create_directories(home.root / "config" / "glib-2.0" / "settings");
    std::ofstream(home.root / "config" / "glib-2.0" / "settings" / "keyfile")
        << "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n";
    program.emplace(std::vector<std::string>{}, environment, std::nullopt,
                    std::vector<std::string>{"/usr/bin/env", "-C", games.string()});
    automation.emplace(home.root / "automation.sock");
    ASSERT_TRUE(automation->wait_ready("main"));
    const std::uint32_t main = window_titled("Tarvex");
    ASSERT_TRUE(eventually([&] { return x.active_window() == main; }));
    automation->eval("main",
                     "window.picked = 'pending'; "
                     "window.__TARVEX__.invoke('pick_exe', {}).then((v) => picked = v, "
                     "(e) => picked = 'failed: ' + e);");
    // The dialog takes the focus from the main window.
    ASSERT_TRUE(eventually([&] { return x.active_window() != main && x.active_window() != 0; }));
    // Down selects the first file listed and Return picks it; while the folder is still
    // loading (or lists nothing) neither does anything.
    EXPECT_TRUE(eventually([&] {
        if (automation->eval("main", "return picked") != "pending")
            return true;
        std::system("xdotool key Down Return");
        return false;
    }));
    EXPECT_EQ(automation->eval("main", "return picked"), "shootergame.exe");
}

// Every file dialog says in its title what it is for, and using one leaves nothing in the
// log: no GTK warning about events for a window that is gone or not yet shown, nor about a
// location typed just before the dialog closed. A path typed after Ctrl+L picks its file.
TEST_F(Desktop, FileDialogsSayWhatTheyAreForAndLeaveTheLogClean) {
    const auto log = home.root / "stderr.txt";
    start({}, log);
    // Opens a dialog from the main page; its answer arrives in `answer`.
    const auto open = [&](const std::string& command, const Json& args) {
        automation->eval("main", "window.answer = 'pending'; window.__TARVEX__.invoke('" + command +
                                     "', " + args.dump() +
                                     ").then((v) => answer = v, (e) => answer = 'failed: ' + e);");
    };
    // Presses the key until the dialog has answered; the answer.
    const auto answer_after = [&](const std::string& key) {
        EXPECT_TRUE(eventually([&] {
            if (automation->eval("main", "return answer") != "pending")
                return true;
            std::system(("xdotool key " + key).c_str());
            return false;
        })) << key;
        return automation->eval("main", "return answer");
    };
    struct Case {
        std::string command;
        Json args;
        std::string title;
        Json cancelled;
    };
    const Case cases[] = {
        {"pick_exe", Json::object(), "Add a program file", nullptr},
        {"pick_image", Json::object(), "Choose a picture", nullptr},
        {"import_text_file", Json::object(), "Import a crosshair", nullptr},
        {"export_text_file", {{"name", "Red Dot"}, {"contents", "{}"}}, "Export to a file", false},
    };
    for (const auto& c : cases) {
        open(c.command, c.args);
        const std::uint32_t dialog = window_titled(c.title);
        ASSERT_NE(dialog, 0u) << c.command;
        ASSERT_TRUE(eventually([&] { return x.active_window() == dialog; })) << c.command;
        // A click inside the dialog, as a user's first one; then a path typed after Ctrl+L,
        // the common way to reach a file; then Escape to cancel it.
        const auto [left, top] = x.position(dialog);
        const std::string click = "xdotool mousemove " + std::to_string(left + 40) + " " +
                                  std::to_string(top + 40) + " click 1";
        ASSERT_EQ(std::system(click.c_str()), 0);
        ASSERT_EQ(std::system(
                      ("xdotool key ctrl+l sleep 0.3 type '" + home.root.string() + "/'").c_str()),
                  0);
        EXPECT_EQ(answer_after("Escape"), c.cancelled) << c.command;
    }
    const std::string crosshair = R"({"format": "tarvex.crosshair", "typed": true})";
    std::ofstream(home.root / "typed.json") << crosshair;
    open("import_text_file", Json::object());
    ASSERT_TRUE(
        eventually([&] { return x.active_window() == window_titled("Import a crosshair"); }));
    ASSERT_EQ(
        std::system(
            ("xdotool key ctrl+l type '" + (home.root / "typed.json").string() + "'").c_str()),
        0);
    EXPECT_EQ(answer_after("Return"), crosshair);
    // The log is written as it happens: a warning from the last dialog is there by now.
    ASSERT_TRUE(settle());
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("Gtk-"), std::string::npos) << text;
}

// Opens the AI dialog at its reply step.
bool open_ai_reply(Automation& automation) {
    return click_in_main(automation, ".nav-rail button[aria-label='Library']") &&
           click_in_main(automation, "button", "Create with AI") &&
           click_in_main(automation, "button", "I already have an answer");
}

// The same, then presses "Paste from clipboard".
bool paste_into_ai_reply(Automation& automation) {
    return open_ai_reply(automation) && click_in_main(automation, "button", "Paste from clipboard");
}

// Another program's copy on the clipboard, as a plain X client offers it; it lets go when
// destroyed.
class ClipboardOwner {
  public:
    explicit ClipboardOwner(const std::string& text, bool latin1_only = false)
        : ClipboardOwner(Arguments{quoted(text) + (latin1_only ? " --latin1-only" : "")}) {}

    // A text of `size` bytes the owner makes up; `report` holds how much of it the owner
    // has handed over. Beyond a few MiB it goes piece by piece, the owner announcing its
    // size or, understated, a single byte.
    ClipboardOwner(std::size_t size, const std::filesystem::path& report, bool understated)
        : ClipboardOwner(Arguments{"--generated " + std::to_string(size) + " " +
                                   quoted(report.string()) +
                                   (understated ? " --understated" : "")}) {
        report_ = report;
    }
    // An owner that holds a reader up: "--silent" never answers; "--drip" hands `text`
    // over a byte every 4 s; "--stall" hands over the first 64 KiB of a long text, then
    // nothing more.
    static ClipboardOwner holding_up(const std::string& manner, const std::string& text = "") {
        return ClipboardOwner(Arguments{manner + (text.empty() ? "" : " " + quoted(text))});
    }
    ~ClipboardOwner() {
        if (pipe_)
            ::pclose(pipe_);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // How many bytes of a made-up text the owner has handed over so far.
    std::size_t handed_over() const {
        std::ifstream in(report_);
        std::size_t bytes = 0;
        in >> bytes;
        return bytes;
    }

  private:
    struct Arguments {
        std::string line;  // quoted for the shell
    };
    explicit ClipboardOwner(const Arguments& arguments) {
        pipe_ = ::popen(
            ("exec '" + std::string(CLIPBOARD_OWNER_PATH) + "' " + arguments.line).c_str(), "we");
    }
    static std::string quoted(const std::string& text) {
        std::string quoted = "'";
        for (const char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    FILE* pipe_ = nullptr;
    std::filesystem::path report_;
};

// The AI dialog's "Paste from clipboard" takes what another program copied, whichever
// text form it offers, and says how to paste by hand once the clipboard holds nothing.
TEST_F(Desktop, TheAiDialogPastesWhatAnotherProgramCopied) {
    start();
    ASSERT_TRUE(tour_closed(*automation));
    const auto read = [&](const std::string& window) {
        return invoke(window, "host.clipboard.read_text", Json::object());
    };
    const std::string reply =
        R"(Here it is: {"crosshair": {"name": "Grün · from elsewhere", "layers": [{"kind": "dot"}]}})";
    {
        const ClipboardOwner owner(reply);
        ASSERT_TRUE(eventually([&] {
            return read("main") == Json{{"value", reply}};
        })) << read("main").dump();
        EXPECT_EQ(read("overlay")["error"],
                  "`host.clipboard.read_text` is not allowed in the window `overlay`");

        ASSERT_TRUE(paste_into_ai_reply(*automation));
        EXPECT_TRUE(eventually([&] {
            return automation->eval("main",
                                    "return document.querySelector('.ai-modal textarea').value") ==
                   reply;
        }));
        EXPECT_TRUE(eventually([&] {
            return automation->eval("main",
                                    "return document.querySelector('.ai-found strong')"
                                    "?.textContent ?? null") == "Grün · from elsewhere";
        }));
    }
    {
        // An older program offers only Latin-1 text.
        const ClipboardOwner owner("café", true);
        EXPECT_TRUE(eventually([&] {
            return read("main") == Json{{"value", "café"}};
        })) << read("main").dump();
    }
    // Nobody owns the clipboard now.
    EXPECT_TRUE(eventually([&] {
        return read("main") == Json{{"value", nullptr}};
    })) << read("main").dump();
    ASSERT_TRUE(click_in_main(*automation, "button", "Paste from clipboard"));
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main",
                                "return [...document.querySelectorAll('.toast.error')]"
                                ".some((t) => t.textContent.includes(\"Couldn't read the "
                                "clipboard. Paste into the box with Ctrl+V.\"))") == true;
    }));
    EXPECT_EQ(automation->eval("main", "return document.querySelector('.ai-modal textarea').value"),
              reply);
}

// The clipboard is read no further than the AI dialog's reply box holds: a longer text
// is "too long" at once, whether its owner hands it over whole or piece by piece, and
// what lies beyond the bound is never asked for.
TEST_F(Desktop, TheClipboardIsReadNoFurtherThanTheAiReplyHolds) {
    start();
    ASSERT_TRUE(tour_closed(*automation));
    const auto read = [&] { return invoke("main", "host.clipboard.read_text", Json::object()); };
    const Json too_long = {{"value", {{"tooLong", true}}}};
    const auto report = home.root / "handed-over";
    constexpr std::size_t kLimit = 100'000;  // UTF-16 code units; the text is ASCII
    constexpr std::size_t kHuge = 200 * 1024 * 1024;
    {
        const ClipboardOwner owner(kLimit, report, false);
        ASSERT_TRUE(eventually([&] {
            const Json answer = read();
            return answer.contains("value") && answer["value"].is_string() &&
                   answer["value"].get_ref<const std::string&>().size() == kLimit;
        }));
    }
    struct Case {
        const char* what;
        std::size_t size;
        bool understated;
        std::size_t least_handed_over;
        std::size_t most_handed_over;
    };
    const Case cases[] = {
        {"one unit more, whole", kLimit + 1, false, kLimit + 1, kLimit + 1},
        {"a mebibyte, whole", 1024 * 1024, false, 1024 * 1024, 1024 * 1024},
        {"200 MiB announced", kHuge, false, 0, 0},
        // Read piece by piece until it passes what a reply can hold in any script.
        {"200 MiB understated", kHuge, true, 3 * kLimit, 3 * kLimit + 64 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(report);
        const ClipboardOwner owner(c.size, report, c.understated);
        EXPECT_TRUE(eventually([&] { return read() == too_long; })) << read().dump().substr(0, 200);
        EXPECT_GE(owner.handed_over(), c.least_handed_over);
        EXPECT_LE(owner.handed_over(), c.most_handed_over);
    }

    const ClipboardOwner owner(kHuge, report, true);
    ASSERT_TRUE(eventually([&] { return read() == too_long; }));
    ASSERT_TRUE(paste_into_ai_reply(*automation));
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main",
                                "return document.querySelector('.ai-modal .form-error')"
                                "?.textContent ?? null") ==
               "That answer is too long. Replies can be at most 100,000 characters.";
    }));
    EXPECT_EQ(automation->eval("main", "return document.querySelector('.ai-modal textarea').value"),
              "");
}

// Presses Ctrl+V in the AI dialog's reply box.
void press_ctrl_v_in_reply_box(Automation& automation) {
    automation.eval("main", "document.querySelector('.ai-modal textarea').focus();");
    EXPECT_EQ(std::system("xdotool key ctrl+v"), 0);
}

// What the AI dialog's reply box holds, and what its result area says is wrong.
Json reply_box(Automation& automation) {
    return automation.eval("main", "return document.querySelector('.ai-modal textarea').value");
}
Json reply_error(Automation& automation) {
    return automation.eval(
        "main", "return document.querySelector('.ai-modal .form-error')?.textContent ?? null");
}

// Once an owner that holds readers up has the clipboard: the host's own read of it gives
// up at its bound.
bool reads_give_up(Automation& automation) {
    return eventually(
        [&] {
            return automation.invoke("main", "host.clipboard.read_text", Json::object()) ==
                   Json{{"value", {{"noAnswer", true}}}};
        },
        60s);
}

// A paste into a page (Ctrl+V) reads the clipboard as "Paste from clipboard" does, no
// further than the reply box holds: a longer text is too long at once, however its owner
// hands it over, the rest never asked for, and the AI dialog says so as for the button.
TEST_F(Desktop, APasteReadsNoMoreThanTheLongestBoxHolds) {
    start();
    ASSERT_TRUE(tour_closed(*automation));
    ASSERT_TRUE(open_ai_reply(*automation));
    const auto report = home.root / "handed-over";
    const auto length = [&] {
        return automation->eval("main",
                                "return document.querySelector('.ai-modal textarea').value.length");
    };
    constexpr std::size_t kLimit = 100'000;  // the reply box's, in UTF-16 code units
    {
        const ClipboardOwner owner(kLimit, report, false);
        ASSERT_TRUE(eventually([&] {
            press_ctrl_v_in_reply_box(*automation);
            return eventually([&] { return length() == kLimit; }, 3s);
        }));
    }
    constexpr std::size_t kHuge = 200 * 1024 * 1024;
    constexpr std::size_t kPiece = 64 * 1024;
    struct Case {
        const char* what;
        std::size_t size;
        bool understated;
        std::size_t most_handed_over;
    };
    const Case cases[] = {
        // Handed to the X server whole, which lets go of all but what is read.
        {"a mebibyte, whole", 1024 * 1024, false, SIZE_MAX},
        {"200 MiB announced", kHuge, false, 0},
        // Read piece by piece until it passes what a reply can hold in any script.
        {"200 MiB understated", kHuge, true, 3 * kLimit + kPiece},
    };
    const std::string too_long =
        "That answer is too long. Replies can be at most 100,000 characters.";
    std::size_t kept = kLimit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(report);
        const ClipboardOwner owner(c.size, report, c.understated);
        // Once it owns the clipboard, as the host's own read tells.
        ASSERT_TRUE(eventually([&] {
            return invoke("main", "host.clipboard.read_text", Json::object()) ==
                   Json{{"value", {{"tooLong", true}}}};
        }));
        // A key the box takes clears what it said of the paste before: the box's text,
        // made-up lines, reads as no answer of the AI's.
        automation->eval("main", "document.querySelector('.ai-modal textarea').focus();");
        ASSERT_EQ(std::system("xdotool key BackSpace"), 0);
        --kept;
        ASSERT_TRUE(eventually([&] { return reply_error(*automation) != too_long; }));
        const std::size_t before = owner.handed_over();
        press_ctrl_v_in_reply_box(*automation);
        EXPECT_TRUE(eventually([&] { return reply_error(*automation) == too_long; }));
        EXPECT_EQ(length(), kept);
        EXPECT_LE(owner.handed_over() - before, c.most_handed_over);
    }
}

// A paste waits for the clipboard's owner no longer than its bound, whatever the owner
// does: never answers, hands its text over a byte every 4 s, or stops after its first
// piece. The page answers all the while; past the bound nothing is pasted and the AI
// dialog says why, the same for Ctrl+V as for "Paste from clipboard".
TEST_F(Desktop, APasteHoldsThePageNoLongerThanItsBound) {
    start();
    ASSERT_TRUE(tour_closed(*automation));
    ASSERT_TRUE(open_ai_reply(*automation));
    const std::string reply = R"({"crosshair": {"name": "Kept", "layers": [{"kind": "dot"}]}})";
    {
        const ClipboardOwner owner(reply);
        ASSERT_TRUE(eventually([&] {
            press_ctrl_v_in_reply_box(*automation);
            return eventually([&] { return reply_box(*automation) == reply; }, 3s);
        }));
    }
    const std::string why =
        "Nothing was pasted: the program that holds the clipboard didn't hand "
        "its text over within 5 seconds.";
    struct Case {
        const char* what;
        const char* manner;
        std::string text;
    };
    const Case cases[] = {
        {"an owner that never answers", "--silent", ""},
        {"an owner that hands a byte over every 4 s", "--drip", reply},
        {"an owner that stops after its first piece", "--stall", std::to_string(100'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipboardOwner owner = ClipboardOwner::holding_up(c.manner, c.text);
        ASSERT_TRUE(reads_give_up(*automation));
        // Typing brings the box's reading back.
        automation->eval("main", "document.querySelector('.ai-modal textarea').focus();");
        ASSERT_EQ(std::system("xdotool key End space"), 0);
        ASSERT_TRUE(eventually([&] { return reply_error(*automation) == nullptr; }));
        press_ctrl_v_in_reply_box(*automation);
        // The page answers while the owner holds the paste up: before, it stopped until
        // the owner was gone.
        EXPECT_EQ(reply_box(*automation), reply + " ");
        EXPECT_TRUE(eventually([&] { return reply_error(*automation) == why; }));
        EXPECT_EQ(reply_box(*automation), reply + " ");

        ASSERT_EQ(std::system("xdotool key BackSpace"), 0);
        ASSERT_TRUE(eventually([&] { return reply_error(*automation) == nullptr; }));
        ASSERT_TRUE(click_in_main(*automation, "button", "Paste from clipboard"));
        EXPECT_TRUE(eventually([&] { return reply_error(*automation) == why; }));
        EXPECT_EQ(reply_box(*automation), reply);
    }
}

// A paste outside a text field is the editor's own layer paste, which asks the clipboard's
// owner nothing: with one that never answers holding the clipboard, Ctrl+V in the editor
// pastes the copied layer at once.
TEST_F(Desktop, TheEditorPastesItsLayerWhateverHoldsTheClipboard) {
    start();
    ASSERT_TRUE(tour_closed(*automation));
    const ClipboardOwner owner = ClipboardOwner::holding_up("--silent");
    ASSERT_EQ(automation->eval("main", editor_page::open()), true);
    const auto layers = [&] {
        return automation->eval("main",
                                "return document.querySelector('.layer-count').textContent");
    };
    const Json before = layers();
    ASSERT_TRUE(click_in_main(*automation, ".layer-rows [role=listitem]"));
    automation->eval("main", "document.activeElement?.blur(); return true;");
    ASSERT_EQ(std::system("xdotool key ctrl+c ctrl+v"), 0);
    EXPECT_TRUE(eventually([&] {
        return layers() == std::to_string(std::stoi(before.get<std::string>()) + 1);
    })) << layers();
}

// Reads of the clipboard share one connection to the display however many come at once:
// 300 reads against an owner that never answers leave room for every other program to
// connect, and each ends at its bound.
TEST_F(Desktop, ManyReadsAtOnceTakeOneConnectionToTheDisplay) {
    start();
    const ClipboardOwner owner = ClipboardOwner::holding_up("--silent");
    ASSERT_TRUE(reads_give_up(*automation));
    const int before = x.client_count();
    ASSERT_GT(before, 0);
    automation->eval("main", R"JS(
        window.__reads = null;
        const reads = Array.from({length: 300}, () =>
            window.__TARVEX__.invoke("host.clipboard.read_text", {})
                .then((answer) => JSON.stringify(answer), (error) => String(error)));
        Promise.all(reads).then((answers) => { window.__reads = answers; });
        return true;)JS");
    int most = before;
    bool others_connect = true;
    ASSERT_TRUE(eventually(
        [&] {
            most = std::max(most, x.client_count());
            xcb_connection_t* other = xcb_connect(nullptr, nullptr);
            others_connect = others_connect && !xcb_connection_has_error(other);
            xcb_disconnect(other);
            return automation->eval("main", "return window.__reads") != nullptr;
        },
        60s));
    EXPECT_LE(most, before + 1);
    EXPECT_TRUE(others_connect);
    const Json answers = automation->eval("main", "return window.__reads");
    ASSERT_EQ(answers.size(), 300u);
    for (const Json& answer : answers)
        EXPECT_EQ(answer, R"({"noAnswer":true})");
    EXPECT_TRUE(eventually([&] { return x.client_count() <= before; }));
}

// Calls posted past the page interface get no more than it gives: while calls the owner
// of the clipboard holds up are under way, one that would take the window's calls past
// what they may hold together, in text or in number, is refused at once.
TEST_F(Desktop, CallsPostedPastTheInterfaceWithinTheWindowsBudgetOnly) {
    start();
    const ClipboardOwner owner = ClipboardOwner::holding_up("--silent");
    ASSERT_TRUE(reads_give_up(*automation));
    const Json answers = automation->eval("main", R"JS(
        const post = (text) => window.webkit.messageHandlers.tarvex
            .postMessage(["host.clipboard.read_text", "{}", text])
            .then((reply) => JSON.parse(reply))
            .then((reply) => (reply.ok ? JSON.stringify(reply.value) : reply.error));
        const large = post("x".repeat(60 * 1024 * 1024));
        const past = await post("x".repeat(6 * 1024 * 1024));
        await large;
        const many = Array.from({length: 256}, () => post(""));
        const oneMore = await post("");
        const held = await Promise.all(many);
        return {large: await large, past, oneMore, held: held.filter((a) => a !== '{"noAnswer":true}')};)JS");
    ASSERT_TRUE(answers.is_object()) << answers.dump().substr(0, 200);
    EXPECT_EQ(answers["large"], R"({"noAnswer":true})");
    EXPECT_EQ(answers["past"], page_calls_busy_message("main"));
    EXPECT_EQ(answers["oneMore"], page_calls_busy_message("main"));
    EXPECT_EQ(answers["held"], Json::array());
}

// The colour the main window starts in is remembered in a file of the program's own: a
// link in its place, to another of the user's files, is replaced, and that file keeps
// what it held and its permissions.
TEST_F(Desktop, TheRememberedStartColourIsNeverWrittenThroughALink) {
    const auto remembered = home.root / "data" / "io.tarvex.desktop" / "main-window-background";
    const std::string text(1100, 'n');
    for (const LinkKind& link : kLinkKinds) {
        SCOPED_TRACE(link.name);
        const auto notes = home.root / "notes.txt";
        std::ofstream(notes, std::ios::trunc) << text;
        std::filesystem::permissions(notes, std::filesystem::perms(0644));
        std::filesystem::create_directories(remembered.parent_path());
        std::filesystem::remove(remembered);
        link.make(notes, remembered);
        start();
        EXPECT_TRUE(eventually([&] {
            std::ifstream in(remembered);
            std::string colour;
            return !std::filesystem::is_symlink(remembered) && std::getline(in, colour) &&
                   colour.size() == 7 && colour[0] == '#';
        }));
        std::ifstream in(notes);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        EXPECT_EQ(std::filesystem::status(notes).permissions(), std::filesystem::perms(0644));
        automation->request({{"op", "eval"},
                             {"window", "main"},
                             {"script", "await window.__TARVEX__.invoke('quit_app', {});"}});
        ASSERT_EQ(program->wait_exit(), 0);
    }
}

TEST_F(Desktop, PageStorageIsSharedByTheWindowsAndOutlivesTheProcess) {
    start();
    automation->eval("main", "localStorage.setItem('tarvex.probe.v1', 'kept');");
    // The overlay's page runs in a web process of its own: a value stored elsewhere
    // reaches it a moment later.
    EXPECT_TRUE(eventually([&] {
        return automation->eval("overlay", "return localStorage.getItem('tarvex.probe.v1')") ==
               "kept";
    }));
    automation->request({{"op", "eval"},
                         {"window", "main"},
                         {"script", "await window.__TARVEX__.invoke('quit_app', {});"}});
    ASSERT_EQ(program->wait_exit(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home.root / "data" / "io.tarvex.desktop"));

    start();
    EXPECT_EQ(automation->eval("main", "return localStorage.getItem('tarvex.probe.v1')"), "kept");
}

// A session manager of the test's own; it ends the session when told to.
class SessionManager {
  public:
    explicit SessionManager(const std::filesystem::path& report) : report_(report) {
        pipe_ = ::popen(
            ("exec '" + std::string(STANDIN_SESSION_MANAGER) + "' '" + report.string() + "'")
                .c_str(),
            "we");
    }
    ~SessionManager() {
        if (pipe_)
            ::pclose(pipe_);
    }
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // What it has reported, a line each.
    std::vector<std::string> said() const {
        std::ifstream in(report_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Where clients reach it: the value of SESSION_MANAGER.
    std::string address() const {
        std::string found;
        EXPECT_TRUE(eventually([&] {
            const auto lines = said();
            if (lines.empty() || !lines[0].starts_with("listening "))
                return false;
            found = lines[0].substr(10);
            return true;
        }));
        return found;
    }
    void end_session() {
        std::fputs("end\n", pipe_);
        std::fflush(pipe_);
    }

  private:
    std::filesystem::path report_;
    FILE* pipe_ = nullptr;
};

// A change the main window has not saved yet when the program is told to end is written
// first, whether the tray's Quit ends it, closing the window does, logout or shutdown
// (SIGTERM), or the session manager ending the session.
TEST_F(Desktop, QuittingRightAfterAChangeKeepsIt) {
    const auto library = home.root / "config" / "io.tarvex.desktop" / "library.json";
    enum class Ending { tray, close, terminate, session };
    for (const Ending ending : {Ending::tray, Ending::close, Ending::terminate, Ending::session}) {
        SCOPED_TRACE(ending == Ending::tray        ? "the tray's Quit"
                     : ending == Ending::close     ? "closing the window"
                     : ending == Ending::terminate ? "SIGTERM"
                                                   : "the session's end");
        std::optional<SessionManager> session;
        if (ending == Ending::session) {
            session.emplace(home.root / "session-manager.txt");
            environment["SESSION_MANAGER"] = session->address();
        }
        start();
        if (session) {
            // Told of it at once, as a new client, the program saved what it has to save
            // for the session: nothing.
            ASSERT_TRUE(eventually([&] {
                const auto said = session->said();
                return std::find(said.begin(), said.end(), "saved") != said.end();
            }));
        }
        ASSERT_TRUE(settle());
        const Json starred = automation->eval("main", R"JS(
            document.querySelector('.nav-rail button[aria-label="Library"]').click();
            for (let i = 0; i < 400 && !document.querySelector(".card .card-star"); i++)
              await new Promise((resolve) => setTimeout(resolve, 25));
            const card = document.querySelector(".card");
            const star = card.querySelector(".card-star");
            const before = star.getAttribute("aria-pressed") === "true";
            star.click();
            return [card.dataset.id, !before];)JS");
        switch (ending) {
            case Ending::tray:
                automation->value({{"op", "tray-menu"}, {"id", "quit"}});
                break;
            case Ending::close:
                EXPECT_EQ(invoke("main", "set_close_to_tray", {{"enabled", false}}),
                          (Json{{"value", nullptr}}));
                automation->value({{"op", "close"}, {"window", "main"}});
                break;
            case Ending::terminate:
                ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
                break;
            case Ending::session:
                session->end_session();
                break;
        }
        ASSERT_EQ(program->wait_exit(), 0);
        if (session) {
            // The client it waited for is gone: the session may end.
            EXPECT_TRUE(eventually([&] { return session->said().back() == "closed"; }));
            const auto said = session->said();
            EXPECT_NE(std::find(said.begin(), said.end(), "property RestartStyleHint"), said.end());
            environment["SESSION_MANAGER"] = "";
        }
        std::ifstream in(library);
        const Json saved = Json::parse(in, nullptr, false);
        ASSERT_TRUE(saved.is_object());
        const auto& crosshairs = saved["crosshairs"];
        const auto found = std::find_if(crosshairs.begin(), crosshairs.end(),
                                        [&](const Json& c) { return c["id"] == starred[0]; });
        ASSERT_NE(found, crosshairs.end());
        EXPECT_EQ((*found)["favorite"], starred[1]);
    }
}

TEST(DesktopWithoutDisplay, SaysThatItNeedsAnX11Display) {
    struct Case {
        std::string display;
        std::string says;
    };
    const Case cases[] = {
        {"", "DISPLAY is not set"},
        {":4242", "\":4242\" could not be opened"},
    };
    for (const Case& c : cases) {
        FreshHome home;
        const auto log = home.root / "stderr.txt";
        auto environment = home.environment();
        environment["DISPLAY"] = c.display;
        // What a Wayland desktop's session hands its programs.
        environment["WAYLAND_DISPLAY"] = "wayland-4242";
        environment["GDK_BACKEND"] = "wayland";
        Program program({}, environment, log);
        EXPECT_EQ(program.wait_exit(), 101);
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, "error while running Tarvex: it needs an X11 display, and " + c.says +
                            ". A Wayland desktop provides one through XWayland.\n");
    }
}

}  // namespace
}  // namespace tarvex::e2e
