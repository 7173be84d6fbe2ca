#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command.h"
#include "platform/host.h"
#include "updater/restart.h"
#include "updater/updater.h"

namespace tarvex {

inline constexpr std::string_view kUpdateAvailableEvent = "update://available";
inline constexpr std::chrono::seconds kUpdateCheckInterval{21600};

// Starts the given program file in place of this process. Production never returns from
// it; tests observe the restart instead.
using RestartSeam = std::function<void(const std::filesystem::path& executable)>;

struct UpdaterContext {
    explicit UpdaterContext(UpdaterSettings given_settings,
                            RestartSeam given_restart = restart_program)
        : settings(std::move(given_settings)), restart(std::move(given_restart)) {}

    const UpdaterSettings settings;
    const RestartSeam restart;

    // Installs run one at a time, so two never write the program file at once. Holds the
    // version this process already put in place, which a later install finds and only
    // restarts into.
    std::mutex install_mutex;
    std::optional<std::string> installed_version;
};

// The command bodies: a fresh updater per call, errors with their prefixes.
CommandResult check_update(const UpdaterSettings& settings);
CommandResult install_update(UpdaterContext& context);

// `check_update` and `install_update`, both run as tasks.
std::vector<Command> updater_commands(UpdaterContext& context);

struct UpdateCheckerTiming {
    std::chrono::seconds interval = kUpdateCheckInterval;
    // Waits the given time; answering false ends the checker, which only tests do.
    std::function<bool(std::chrono::seconds)> sleep = [](std::chrono::seconds duration) {
        std::this_thread::sleep_for(duration);
        return true;
    };
};

// One check, then a wait of `interval` from the end of each check, for ever. Each check
// that finds an update sends "update://available" with its version to every window;
// every failure is dropped.
void run_update_checker(const UpdaterSettings& settings, EventSink& events,
                        const UpdateCheckerTiming& timing = {});

// Starts the checker on an unnamed detached thread; false when the thread cannot start.
bool spawn_update_checker(UpdaterSettings settings, EventSink& events);

}  // namespace tarvex
