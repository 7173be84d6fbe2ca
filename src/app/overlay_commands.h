#pragma once

#include "app/app.h"
#include "app/command_table.h"

namespace tarvex {

// hotkeys_pause, list_monitors, overlay_status, overlay_configure, overlay_set_nudge,
// list_running_apps.
void register_overlay_commands(CommandTable& table, App& app);

}  // namespace tarvex
