#pragma once

#include <atomic>

#include "config/app_config.h"
#include "overlay/overlay_state.h"
#include "platform/app_host.h"
#include "platform/system.h"

namespace tarvex {

// The application handle: what every command body, callback and background thread
// reaches. One exists for the life of the process; its members outlive every thread.
struct App {
    const AppConfig& config;
    Overlay& overlay;
    AppHost& host;
    System& system;
    // Hide the main window instead of quitting on close. Written by set_close_to_tray,
    // read by the close handler; no lock involved.
    std::atomic<bool> close_to_tray{true};
    // Set once the program has begun to end and waits for the main window's page.
    std::atomic<bool> quitting{false};
};

}  // namespace tarvex
