/*
 * Startup helpers that run before the app exists: flag scanning, the pause after an elevated
 * relaunch, and building the configuration on a large-stack thread. Every failure ends the process
 * through fatal_exit with code 101.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/threads.h"

namespace tarvex {

// Every argument is compared, the program path included; repeats change nothing and unknown
// arguments are ignored.
StartupFlags scan_startup_flags(std::span<const std::string_view> arguments) {
    StartupFlags flags;
    for (std::string_view argument : arguments) {
        if (argument == "--elevated-relaunch")
            flags.elevated_relaunch = true;
        if (argument == "--minimized")
            flags.minimized = true;
    }
    return flags;
}

void wait_after_elevated_relaunch(const StartupFlags& flags,
                                  const std::function<void(std::chrono::milliseconds)>& sleep) {
    if (flags.elevated_relaunch)
        sleep(kElevatedRelaunchWait);
}

void fatal_exit(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so stderr is flushed first to keep the
    // line from being lost.
    std::_Exit(kFatalExitCode);
}

AppConfig build_config_or_exit(const std::function<AppConfig()>& build) {
    std::optional<AppConfig> config;
    bool failed = false;
    const bool started = run_on_thread_with_stack(kConfigThreadStack, [&] {
        try {
            config = build();
        } catch (...) {
            failed = true;
        }
    });
    if (!started)
        fatal_exit("unable to create thread with 8MiB stack");
    if (failed || !config)
        fatal_exit("the generated application context failed during its creation");
    return std::move(*config);
}

}  // namespace tarvex
