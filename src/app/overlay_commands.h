#pragma once

#include "app/app.h"
#include "app/command_table.h"

namespace tarvex {

// The monitors as list_monitors answers them: readable ones only, indexed from 0 in
// enumeration order, each {"index", "rect": {"left", "top", "right", "bottom"}, "primary"}.
Json monitor_list_json(System& system);

// hotkeys_pause, list_monitors, overlay_status, overlay_configure, overlay_set_nudge.
void register_overlay_commands(CommandTable& table, App& app);

}  // namespace tarvex
