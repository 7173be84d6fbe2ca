#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command.h"

namespace tarvex {

// Where the hand-off files live. Each lookup may fail (nullopt).
struct HandoffPlaces {
    // The running program's full path; "installer.path" lies beside it.
    std::function<std::optional<std::filesystem::path>()> executable;
    // The application-data folder that keeps "handoff.token".
    std::function<std::optional<std::filesystem::path>()> app_folder;
};

// The running program (/proc/self/exe) and the configured application-data folder.
HandoffPlaces default_handoff_places();

// The hand-off token: on a first run from the installer named by "installer.path"
// (which is then deleted and the token kept in "handoff.token"), else from
// "handoff.token". nullopt when there is none; file errors are never reported.
std::optional<std::string> take_install_handoff(const HandoffPlaces& places, bool first_run);

// Deletes "handoff.token" once the token has been claimed.
void clear_install_handoff(const HandoffPlaces& places);

// take_install_handoff and clear_install_handoff as page commands, answered at once.
std::vector<Command> handoff_commands(HandoffPlaces places);

}  // namespace tarvex
