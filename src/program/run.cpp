#include "program/run.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/arcade_commands.h"
#include "app/overlay_commands.h"
#include "app/setup.h"
#include "app/shell_commands.h"
#include "app/startup.h"
#include "assets/embedded_assets.h"
#include "common/elevated_rights.h"
#include "files/file_commands.h"
#include "handoff/install_handoff.h"
#include "host/autostart.h"
#include "host/core_operations.h"
#include "host/file_operations.h"
#include "host/host_operations.h"
#include "host/http_operations.h"
#include "input/hotkey_poller.h"
#include "overlay/watcher.h"
#include "platform/gtk/clipboard_operations.h"
#include "platform/gtk/file_dialogs.h"
#include "platform/gtk/gtk_host.h"
#include "platform/gtk/session_end.h"
#include "platform/gtk/single_instance.h"
#include "platform/gtk/window_operations.h"
#include "platform/gtk/x11_display.h"
#include "platform/x11/x11_system.h"
#include "updater/update_commands.h"
#if TARVEX_TEST_HOOKS
#include "platform/gtk/automation.h"
#endif

namespace tarvex {
namespace {

// How long a relaunched copy waits for the running one to step aside before it hands
// over to it like any later start.
constexpr std::chrono::milliseconds kTakeOverWait{10000};

[[noreturn]] void fatal_running(const std::string& description) {
    fatal_exit("error while running Tarvex: " + description);
}

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Background threads are never joined; nothing may run after the loop ends.
    std::_Exit(code);
}

std::string working_folder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

#if TARVEX_TEST_HOOKS
// The state end-to-end tests read through the automation channel: {"op": "state"}.
std::optional<Json> automation_state(App& app, ArcadeWindow& arcade, const Json& request) {
    if (request.value("op", "") != "state")
        return std::nullopt;
    const OverlayConfig config = snapshot_overlay_config(app.overlay);
    return Json{{"nudge", to_json(read_nudge(app.overlay))},
                {"enabled", config.enabled},
                {"configGeneration", app.overlay.config_generation.load()},
                {"hotkeysPaused", app.overlay.hotkeys_paused.load()},
                {"closeToTray", app.close_to_tray.load()},
                {"trayShown", app.host.tray_shown()},
                {"pid", ::getpid()},
                {"elevated", app.system.process_elevated()},
                {"overlayWindow", app.overlay.overlay_window.load()},
                {"arcadeWindow", arcade.arcade_window_handle()}};
}
#endif

}  // namespace

void run(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv, argv + argc);
    const StartupFlags flags = scan_startup_flags(arguments);
    wait_after_elevated_relaunch(flags,
                                 [](auto duration) { std::this_thread::sleep_for(duration); });

    // A copy relaunched with administrator rights works for the user who asked for it,
    // in that user's folders and single instance.
    if (flags.elevated_relaunch) {
        if (auto error = act_for_invoking_user(std::getenv("PKEXEC_UID")))
            fatal_running(*error);
    }

    Overlay overlay;
    const AppConfig config = build_config_or_exit();

    const auto open_display = [&] {
        if (auto error = gtk::open_x11_display(argc, argv))
            fatal_running(*error);
        // Docks group the windows under the installed entry by this class (its
        // StartupWMClass), whatever name the program was started by.
        gdk_set_program_class(std::string(config.product_name).c_str());
    };
    // The copy that replaces a running one takes its place only once it can show itself:
    // the other copy ends when it has.
    if (flags.elevated_relaunch)
        open_display();

    // Host facilities, in their order. 1: single instance: a later start hands over
    // to the running copy and ends here, before any window exists.
    auto instance = gtk::SingleInstance::claim(
        std::string(config.identifier), {arguments.begin(), arguments.end()}, working_folder(),
        flags.elevated_relaunch ? kTakeOverWait : std::chrono::milliseconds(0));
    if (std::holds_alternative<gtk::SingleInstance::HandedOver>(instance))
        end_process(0);
    if (auto* error = std::get_if<HostError>(&instance))
        fatal_running(*error);
    auto& single_instance = *std::get<std::unique_ptr<gtk::SingleInstance>>(instance);
    // 2: updates, 3: start with the session (launch arguments ["--minimized"]),
    // 4: HTTP and 5: files from pages are registered by their own concerns here.

    if (!flags.elevated_relaunch)
        open_display();

    // Every page has a web process of its own. The overlay's draws over the screen while
    // the main window is in use (the editor's changes show on it at once), and a page
    // busy in the main window would hold up its frames. The arcade's ends with its
    // window and takes all its games' memory with it: a closed arcade page in the main
    // page's process left a megabyte or two behind for every game played.
    gtk::WebProcesses web_processes = gtk::WebProcesses::kOnePerWindow;
    gtk::WebTuning tuning;
    std::optional<gtk::TransparentPipeline> transparent_pipeline;
#if TARVEX_TEST_HOOKS
    // Lets the benchmarks compare the process models, and say what each part of the
    // tuning buys.
    if (const char* processes = std::getenv("TARVEX_WEB_PROCESSES")) {
        const std::string_view name = processes;
        if (name == "shared")
            web_processes = gtk::WebProcesses::kShared;
        else if (name == "overlay-apart")
            web_processes = gtk::WebProcesses::kOverlayApart;
    }
    if (const char* defaults = std::getenv("TARVEX_WEBKIT_DEFAULTS"))
        tuning = gtk::WebTuning::without(defaults);
    // Lets the benchmarks and the trail test draw the overlay either way on one machine.
    if (const char* pipeline = std::getenv("TARVEX_OVERLAY_PIPELINE"))
        transparent_pipeline = gtk::pipeline_named(pipeline);
    // The automation channel and the stand-in service follow an elevated copy.
    std::vector<std::string> elevated_environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("TARVEX_") && text.find('=') != std::string_view::npos)
            elevated_environment.emplace_back(text);
    }
#else
    const std::vector<std::string> elevated_environment;
#endif
    gtk::GtkHost host({.config = config,
                       .icon_png = tray_picture_png(),
                       .web_processes = web_processes,
                       .tuning = tuning,
                       .elevated_environment = elevated_environment,
                       .transparent_pipeline = transparent_pipeline});
    x11::X11System system;
    App app{config, overlay, host, system};
    ArcadeWindow arcade(host, system);

    gtk::GtkFileDialogs dialogs(host);
    CommandTable commands;
    register_shell_commands(commands, app);
    register_overlay_commands(commands, app);
    register_arcade_commands(commands, app, arcade);
    for (Command& command : file_commands(dialogs))
        commands.define(std::move(command));
    for (Command& command : handoff_commands(default_handoff_places())) {
        commands.define(std::move(command));
    }
    const UpdaterSettings update_settings = updater_settings(config);
    UpdaterContext updater(update_settings);
    for (Command& command : updater_commands(updater))
        commands.define(std::move(command));

    HostOperations operations;
    register_app_info_operations(operations, config, host.host_version());
    register_event_operations(operations, host.listeners(), host);
    register_autostart_operations(operations, host, autostart_entry_path(),
                                  std::string(config.product_name));
    const auto http_requests = register_http_operations(
        operations, host, page_http_scopes(config.service_base_url, config.attribution_base_url));
    register_service_origins_operation(operations, config.service_base_url,
                                       config.attribution_base_url);
    // No page runs yet, so no save of this run is under way: what lies there was left by
    // one that a kill ended.
    remove_interrupted_saves(app_data_folder());
    register_file_operations(operations, host, app_data_folder());
    gtk::register_window_operations(operations, host);
    gtk::register_clipboard_operations(operations, host);

    host.set_page_call_handler([&](Invocation call, Respond respond) {
        route_page_call(operations, commands, host, std::move(call), std::move(respond));
    });
    host.set_instance_handover({
        .step_aside = [&] { single_instance.step_aside(); },
        .taken = [&] { return single_instance.taken_by_another(); },
        .take_back = [&] { single_instance.take_back(); },
    });
    host.set_close_request_handler([&](std::string_view label) {
        return arcade.close_requested(label) ||
               on_main_window_event(app, label, WindowEvent::close_requested);
    });
    single_instance.serve([&](gtk::SingleInstance::SecondStart start) {
        on_second_instance(app, start.arguments, start.working_folder);
    });

    if (auto error = host.create_main_window(config.main_window))
        fatal_running(*error);
#if TARVEX_TEST_HOOKS
    if (!gtk::start_automation_channel(
            host, [&](const Json& request) { return automation_state(app, arcade, request); })) {
        fatal_running("cannot open the automation channel");
    }
#endif

    // Logout, shutdown and the session manager end the program as the tray's Quit does,
    // keeping what the main window has yet to save.
    const auto program = host.program_path();
    const auto* program_file = std::get_if<std::filesystem::path>(&program);
    const gtk::SessionEnd session_end([&] { quit_after_saves(app); },
                                      program_file ? program_file->string() : argv[0]);

    const SetupParams setup{
        .minimized = flags.minimized,
        .start_overlay_watcher =
            [](App& a) { return start_overlay_watcher(a.overlay, a.system, a.host, a.host); },
        .start_hotkey_poller =
            [&arcade](App& a) {
                return start_hotkey_poller(a.overlay, a.system, a.host, a.host, arcade);
            },
        .spawn_update_checker =
            [&update_settings](App& a) { return spawn_update_checker(update_settings, a.host); },
        .tray_png = tray_picture_png(),
    };
    const int code = host.run_event_loop([&] {
        if (auto error = setup_app(app, setup))
            fatal_exit(*error);
    });
    end_process(code);
}

}  // namespace tarvex
