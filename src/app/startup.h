#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "config/app_config.h"

namespace tarvex {

inline constexpr int kFatalExitCode = 101;
inline constexpr std::chrono::milliseconds kElevatedRelaunchWait{1500};
inline constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

struct StartupFlags {
    bool elevated_relaunch = false;
    bool minimized = false;
};

// Reads the two flags; only whole, case-sensitive arguments count. `arguments` holds
// the program path first, as the command line gives it.
StartupFlags scan_startup_flags(std::span<const std::string_view> arguments);

// Gives the copy that relaunched us time to exit before our single-instance check.
void wait_after_elevated_relaunch(const StartupFlags& flags,
                                  const std::function<void(std::chrono::milliseconds)>& sleep);

// Builds the configuration on a thread with an 8 MiB stack, ending the process with
// exit code 101 and one line on standard error when that fails.
AppConfig build_config_or_exit(const std::function<AppConfig()>& build = build_app_config);

// One line on standard error, then exit code 101.
[[noreturn]] void fatal_exit(std::string_view message);

}  // namespace tarvex
