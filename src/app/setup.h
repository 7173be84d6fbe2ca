#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace tarvex {

// Starts one of setup's background threads; false when it cannot be started.
using ThreadStarter = std::function<bool(App&)>;

struct SetupParams {
    bool minimized = false;
    ThreadStarter start_overlay_watcher;  // thread "overlay-watcher"
    ThreadStarter start_hotkey_poller;    // thread "hotkeys"
    ThreadStarter spawn_update_checker;   // the six-hourly update check
    std::span<const std::uint8_t> tray_png;
};

// The overlay window as setup creates it (hidden; the watcher shows and moves it).
WindowSpec overlay_window_spec();
inline constexpr int kOverlayWindowSize = 512;  // physical pixels, both sides

// The tray menu: open, toggle, a separator, quit.
std::vector<TrayMenuItem> tray_menu();

// Runs once on the event-loop thread when the loop starts. Returns the one-line fatal
// message of the first failing step: a thread's own message ("starting the overlay
// watcher"), or what failed while building the overlay window or the tray.
HostStatus setup_app(App& app, const SetupParams& params);

// Shows, restores and focuses the main window; errors are ignored.
void show_main_window(App& app);

// A second start of the program handed over to this one; its arguments and working
// folder are not looked at.
void on_second_instance(App& app, const std::vector<std::string>& arguments,
                        const std::string& working_folder);

// Sent to the main window's page when the program is about to end, so that it writes
// what it has not saved yet; the page then ends the program with quit_app.
inline constexpr std::string_view kQuitEvent = "tarvex://quit";
// How long the program waits for that before it ends anyway (a page that hangs).
inline constexpr std::chrono::milliseconds kQuitSaveWait{15000};

// Ends the program: at once when the main window's page does not listen for the quit
// (still loading, or gone); otherwise the main window hides and its page is told, and
// the program ends when the page says so or the wait runs out. Asked again meanwhile,
// it changes nothing.
void quit_after_saves(App& app);

enum class WindowEvent { close_requested, other };

// The window-event handler of every window. Returns true when the host must not close
// the window (close-to-tray hid it instead, or its page saves before the program ends).
bool on_main_window_event(App& app, std::string_view label, WindowEvent event);

void handle_tray_menu_event(App& app, std::string_view item_id);
void handle_tray_icon_event(App& app, const TrayIconEvent& event);

}  // namespace tarvex
