#include "app/setup.h"

#include "common/private_folder.h"

namespace tarvex {
namespace {

constexpr std::string_view kMainLabel = "main";

HostStatus prefixed(std::string_view what, HostStatus status) {
    if (status)
        return std::string(what) + ": " + *status;
    return std::nullopt;
}

HostStatus create_overlay_window(App& app) {
    const WindowSpec spec = overlay_window_spec();
    if (auto error = app.host.create_window(spec))
        return error;
    if (auto error =
            app.host.set_physical_size(spec.label, kOverlayWindowSize, kOverlayWindowSize)) {
        return error;
    }
    if (auto error = app.host.ignore_cursor_events(spec.label))
        return error;
    auto handle = app.host.native_handle(spec.label);
    if (auto* error = std::get_if<HostError>(&handle))
        return *error;
    // Published before the watcher starts, so it finds the window from its first tick.
    app.overlay.overlay_window.exchange(std::get<WindowHandle>(handle));
    return std::nullopt;
}

bool start(const ThreadStarter& starter, App& app) {
    return !starter || starter(app);
}

}  // namespace

WindowSpec overlay_window_spec() {
    return WindowSpec{
        .label = "overlay",
        .page = "index.html?overlay=1",
        .title = "Tarvex crosshair",
        .transparent = true,
        .decorations = false,
        .always_on_top = true,
        .skip_taskbar = true,
        .shadow = false,
        .resizable = false,
        .visible = false,
        .focused = false,
    };
}

std::vector<TrayMenuItem> tray_menu() {
    return {
        {"open", "Open Tarvex"},
        {"toggle", "Show / hide crosshair"},
        {"", ""},
        {"quit", "Quit Tarvex"},
    };
}

HostStatus setup_app(App& app, const SetupParams& params) {
    ensure_private_folder(app_data_folder());

    if (auto error = prefixed("creating the overlay window", create_overlay_window(app))) {
        return error;
    }
    if (!start(params.start_overlay_watcher, app))
        return "starting the overlay watcher";
    if (!start(params.start_hotkey_poller, app))
        return "starting the hotkey poller";

    TraySpec tray{
        .id = "main",
        .tooltip = "Tarvex",
        .png = params.tray_png,
        .menu = tray_menu(),
        .on_menu = [&app](std::string_view id) { handle_tray_menu_event(app, id); },
        .on_icon = [&app](const TrayIconEvent& event) { handle_tray_icon_event(app, event); },
    };
    if (auto error = prefixed("creating the tray icon", app.host.create_tray(std::move(tray)))) {
        return error;
    }

    if (!params.minimized)
        show_main_window(app);
    if (!start(params.spawn_update_checker, app))
        return "failed to spawn thread";
    return std::nullopt;
}

void show_main_window(App& app) {
    if (!app.host.has_window(kMainLabel))
        return;
    app.host.show_window(kMainLabel);
    app.host.unminimize_window(kMainLabel);
    app.host.focus_window(kMainLabel);
}

void on_second_instance(App& app, const std::vector<std::string>&, const std::string&) {
    show_main_window(app);
}

bool on_main_window_event(App& app, std::string_view label, WindowEvent event) {
    if (label != kMainLabel || event != WindowEvent::close_requested)
        return false;
    // Without a tray icon on the desktop, a window hidden to the tray would leave the
    // program running with no way back to it and none out; minimised, it would go to a
    // taskbar the desktop may not have either (weston and sway have none). So the close
    // button ends the program as it does everywhere else; whether the desktop shows the
    // icon is asked at each close, as a panel may come or go meanwhile.
    if (app.close_to_tray.load() && app.host.tray_shown()) {
        app.host.hide_window(kMainLabel);
        return true;
    }
    quit_after_saves(app);
    // A window closed now would take its page, and what it has yet to save, with it.
    return app.quitting.load();
}

void quit_after_saves(App& app) {
    if (!app.host.has_window(kMainLabel) || !app.host.page_listens(kMainLabel, kQuitEvent)) {
        app.host.exit(0);
        return;
    }
    if (app.quitting.exchange(true))
        return;
    app.host.hide_window(kMainLabel);
    app.host.emit_to(kMainLabel, kQuitEvent, Json(nullptr));
    app.host.post_after(kQuitSaveWait, [&app] { app.host.exit(0); });
}

void handle_tray_menu_event(App& app, std::string_view item_id) {
    if (item_id == "open") {
        show_main_window(app);
    } else if (item_id == "toggle") {
        // The event goes out only after the lock is released; a broken lock flips nothing.
        if (const auto enabled = toggle_overlay_enabled(app.overlay)) {
            app.host.emit_to(kMainLabel, "tarvex://enabled", Json(*enabled));
        }
    } else if (item_id == "quit") {
        quit_after_saves(app);
    }
}

void handle_tray_icon_event(App& app, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::click && event.button == MouseButton::left &&
        event.released) {
        show_main_window(app);
    }
}

}  // namespace tarvex
