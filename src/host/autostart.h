#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/host_operations.h"

namespace tarvex {

// $XDG_CONFIG_HOME/autostart/io.tarvex.desktop.desktop (~/.config when unset).
std::filesystem::path autostart_entry_path();

// Why no sign-in entry can start `program`, as a sentence for the user; nothing when one
// can. The session reads an entry as UTF-8 text, with no control characters in it, and
// looks for the program under its path as the entry writes it, where a "%" has to stand
// doubled: GLib's loader, and so GNOME and the desktops that start entries through it,
// would never find the program.
std::optional<std::string> autostart_refusal(const std::filesystem::path& program);

// The Exec value that starts `program` with exactly the argument "--minimized": the
// path quoted and escaped as the Desktop Entry format asks. nullopt for a path
// autostart_refusal refuses.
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
// "host.autostart.is_enabled" -> bool: the entry is there, a file of its own, enabled, and
// starts the running program, which an entry can start. "host.autostart.enable" -> null:
// the entry starts the running program minimised, in place of any other copy; refused
// with autostart_refusal's sentence for a program no entry can start.
// "host.autostart.disable" -> null: an entry that starts the running program is removed;
// one that starts another copy is left to that copy.
void register_autostart_operations(HostOperations& operations, AppHost& host,
                                   std::filesystem::path entry, std::string name);

}  // namespace tarvex
