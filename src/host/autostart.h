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

// "host.autostart.is_enabled" -> bool (the entry is there and enabled), "host.autostart.enable" and
// "host.autostart.disable" -> null: the session starts the running program minimised.
void register_autostart_operations(HostOperations& operations, AppHost& host,
                                   std::filesystem::path entry, std::string name);

}  // namespace tarvex
