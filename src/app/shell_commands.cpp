/*
 * Registers the shell commands: quitting, reporting elevation and build constants, the
 * close-to-tray setting and relaunching elevated. kPlatform and kArchitecture are fixed by the
 * preprocessor at build time, so runtime_info gives the same object on every call.
 * relaunch_as_admin starts the elevated copy first and exits this process unless that start
 * reported not_started.
 */
#include "app/shell_commands.h"

namespace tarvex {
namespace {

constexpr std::string_view kPlatform =
#if defined(_WIN32)
    "windows";
#elif defined(__linux__)
    "linux";
#else
    "unknown";
#endif

constexpr std::string_view kArchitecture =
#if defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#else
    "unknown";
#endif

// Already elevated: answers null at once and starts no second copy.
CommandResult relaunch_as_admin(App& app) {
    if (app.system.process_elevated())
        return Json(nullptr);
    auto path = app.host.program_path();
    if (auto* error = std::get_if<HostError>(&path))
        return CommandError{*error};
    // Only the relaunch flag goes on: the new copy starts as if freshly launched.
    const ElevatedStart started =
        app.host.start_elevated(std::get<std::filesystem::path>(path), "--elevated-relaunch");
    // Any ElevatedStart other than not_started counts as started, and this copy then exits so the
    // new one can take over.
    if (started == ElevatedStart::not_started)
        return CommandError{std::string(kElevationDeclined)};
    app.host.exit(0);
    return Json(nullptr);
}

}  // namespace

Json runtime_info() {
    Json info = Json::object();
    info["platform"] = kPlatform;
    info["architecture"] = kArchitecture;
    return info;
}

void register_shell_commands(CommandTable& table, App& app) {
    table.define("quit_app", [&app](const Invocation&) -> CommandResult {
        app.host.exit(0);
        return Json(nullptr);
    });
    table.define("is_elevated", [&app](const Invocation&) -> CommandResult {
        return Json(app.system.process_elevated());
    });
    table.define("runtime_info", [](const Invocation&) -> CommandResult { return runtime_info(); });
    // Only stores the flag; on_main_window_event reads it again at each close request, so a change
    // applies to the next close.
    table.define("set_close_to_tray", [&app](const Invocation& call) -> CommandResult {
        app.close_to_tray.store(arg_bool(call, "enabled"));
        return Json(nullptr);
    });
    table.define("relaunch_as_admin",
                 [&app](const Invocation&) -> CommandResult { return relaunch_as_admin(app); });
}

}  // namespace tarvex
