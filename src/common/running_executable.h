#pragma once

#include <filesystem>
#include <system_error>

namespace tarvex {

// The running program's file, read from /proc/self/exe; an empty path and `error` set
// when the system does not tell.
std::filesystem::path running_executable(std::error_code& error);

}  // namespace tarvex
