#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "app/command.h"

namespace tarvex {

struct CommandEntry {
    std::string_view name;
    Route route;
};

// Every command the pages may invoke, with where it runs. Names are case-sensitive.
inline constexpr std::array kCommandCatalog = {
    CommandEntry{"quit_app", Route::at_once},
    CommandEntry{"is_elevated", Route::at_once},
    CommandEntry{"runtime_info", Route::at_once},
    CommandEntry{"hotkeys_pause", Route::at_once},
    CommandEntry{"list_monitors", Route::at_once},
    CommandEntry{"overlay_status", Route::at_once},
    CommandEntry{"overlay_configure", Route::at_once},
    CommandEntry{"overlay_set_nudge", Route::at_once},
    CommandEntry{"set_close_to_tray", Route::at_once},
    CommandEntry{"relaunch_as_admin", Route::at_once},
    CommandEntry{"take_install_handoff", Route::at_once},
    CommandEntry{"clear_install_handoff", Route::at_once},
    CommandEntry{"pick_exe", Route::task},
    CommandEntry{"pick_image", Route::task},
    CommandEntry{"import_text_file", Route::task},
    CommandEntry{"export_text_file", Route::task},
    CommandEntry{"check_update", Route::task},
    CommandEntry{"install_update", Route::task},
    CommandEntry{"list_running_apps", Route::task},
    CommandEntry{"arcade_open", Route::task},
    CommandEntry{"arcade_close", Route::task},
};

// The command table. It always holds every catalogue name; a name whose body has not
// been registered answers that the command is not available yet, so the pages see a
// clear error rather than "not found". Each concern registers its bodies with
// register_*_commands(table, app) from its own file.
class CommandTable {
  public:
    CommandTable();

    // Installs the body of a catalogue command; the route comes from the catalogue.
    // Throws std::logic_error for a name outside the catalogue or a second body.
    void define(std::string_view name, CommandBody body);
    // The same for a command built elsewhere; its route must be the catalogue's.
    void define(Command command);

    // The command with exactly this name, or nullptr.
    const Command* find(std::string_view name) const;

  private:
    struct Slot {
        Command command;
        bool defined = false;
    };
    std::map<std::string, Slot, std::less<>> slots_;
};

// A name as messages quote it: `name`.
std::string backticked(std::string_view name);

// The answer of a command whose body has not been registered.
std::string unavailable_message(std::string_view command);

}  // namespace tarvex
