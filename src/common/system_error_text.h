#pragma once

#include <string>
#include <system_error>

namespace tarvex {

// The system's own words for an errno value ("No such file or directory").
inline std::string system_error_text(int error) {
    return std::system_category().message(error);
}

}  // namespace tarvex
