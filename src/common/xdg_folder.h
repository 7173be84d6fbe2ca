#pragma once

#include <filesystem>
#include <string_view>

namespace tarvex {

// A per-user base folder of the XDG layout: the variable's value when it is an absolute
// path (a relative one is ignored, as XDG says), else $HOME (or ".") followed by
// `below_home`, e.g. "XDG_CONFIG_HOME" and ".config".
std::filesystem::path xdg_folder(const char* variable, std::string_view below_home);

}  // namespace tarvex
