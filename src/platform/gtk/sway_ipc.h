#pragma once

#include <string>
#include <string_view>

namespace tarvex::gtk {

// Runs one command in sway through its IPC socket, whose path sway gives the programs
// it starts in SWAYSOCK. True when sway ran it for all it names; false when sway could
// not be reached, answered late or otherwise than sway does, or matched nothing.
bool run_sway_command(const std::string& socket_path, std::string_view command);

}  // namespace tarvex::gtk
