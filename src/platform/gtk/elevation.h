#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "platform/app_host.h"

namespace tarvex::gtk {

// The running program's own file (/proc/self/exe).
std::variant<std::filesystem::path, HostError> own_program_path();

// Starts `program argument` as root through pkexec and returns once pkexec has either
// run it (authorised) or ended (declined, failed, not installed). The display is passed
// on explicitly since pkexec clears the environment.
ElevatedStart start_with_pkexec(const std::filesystem::path& program, const std::string& argument);

}  // namespace tarvex::gtk
