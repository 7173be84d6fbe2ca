/*
 * Resolves the /proc/self/exe link into the running program's path.
 */
#include "common/running_executable.h"

namespace tarvex {

std::filesystem::path running_executable(std::error_code& error) {
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace tarvex
