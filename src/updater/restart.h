#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex {

// The arguments the process was started with, program name first.
std::vector<std::string> original_arguments();

// Starts `executable` in place of this process with the original arguments. The path is
// the program file itself, not /proc/self/exe, which keeps naming the replaced file after
// an install. Descriptors do not pass to the new program. Does not return: should the
// start fail, the process ends with exit code 0, its update installed for the next start.
[[noreturn]] void restart_program(const std::filesystem::path& executable);

}  // namespace tarvex
