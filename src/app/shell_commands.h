#pragma once

#include "app/app.h"
#include "app/command_table.h"

namespace tarvex {

// The answer of runtime_info: constants of this build.
Json runtime_info();

// Names what refused in the main window's words for this system.
inline constexpr std::string_view kElevationDeclined =
#if defined(_WIN32)
    "Windows did not start Tarvex as administrator (the prompt was declined or failed).";
#else
    "The system did not start Tarvex as administrator (the prompt was declined or failed).";
#endif

// quit_app, is_elevated, runtime_info, set_close_to_tray, relaunch_as_admin.
void register_shell_commands(CommandTable& table, App& app);

}  // namespace tarvex
