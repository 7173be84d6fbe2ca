/*
 * Returns the variable's value when it is absolute, else HOME joined with below_home; an unset or
 * empty HOME becomes ".".
 */
#include "common/xdg_folder.h"

#include <cstdlib>

namespace tarvex {

std::filesystem::path xdg_folder(const char* variable, std::string_view below_home) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / below_home;
}

}  // namespace tarvex
