#pragma once

#include "app/app.h"
#include "app/command_table.h"
#include "arcade/arcade_window.h"

namespace tarvex {

// The first words of arcade_open's error; the host's reason follows.
inline constexpr std::string_view kArcadeOpenFailed = "Could not open the arcade: ";

// arcade_open (over the window in front), arcade_close. Both run as tasks and answer
// once the window has opened or closed on the event-loop thread.
void register_arcade_commands(CommandTable& table, App& app, ArcadeWindow& arcade);

}  // namespace tarvex
