#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/host_operations.h"

namespace tarvex {

// $XDG_CONFIG_HOME/autostart/io.tarvex.desktop.desktop (~/.config when unset).
std::filesystem::path autostart_entry_path();

// The Exec value that starts `program` with exactly the argument "--minimized": the
// path quoted and escaped as the Desktop Entry format asks. nullopt for a path the
// format cannot carry (a line break or a control character).
std::optional<std::string> autostart_exec_line(const std::filesystem::path& program);

// The whole entry file for `program`, shown with the icon the installed program's own
// entry names (the application identifier).
std::optional<std::string> autostart_entry(const std::filesystem::path& program,
                                           std::string_view name);

// Whether an autostart entry starts its program: not when its [Desktop Entry] group says
// Hidden=true (the entry is deleted for this user) or X-GNOME-Autostart-enabled=false.
bool autostart_entry_enabled(std::string_view text);

// The program an autostart entry's Exec line starts: its first word, with the file's
// escapes, the quoting and the doubled "%" undone. nullopt without an Exec line.
std::optional<std::filesystem::path> autostart_entry_program(std::string_view text);

// There is one entry per user, and any copy of the program may have written it (an
// installed one, a build folder): each copy's switch is about that copy alone.
// "host.autostart.is_enabled" -> bool: the entry is there, enabled, and starts the running
// program. "host.autostart.enable" -> null: the entry starts the running program minimised,
// in place of any other copy. "host.autostart.disable" -> null: an entry that starts the
// running program is removed; one that starts another copy is left to that copy.
void register_autostart_operations(HostOperations& operations, AppHost& host,
                                   std::filesystem::path entry, std::string name);

}  // namespace tarvex
