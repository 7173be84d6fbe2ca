#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::x11 {

// The program a process runs: the target of /proc/<pid>/exe, or, for a program run
// through Wine or Proton (whose executable is a Wine loader), the Windows image path
// Wine puts in its argv[0], so that names read "game.exe" as on Windows. Nothing when
// the process is gone or not ours to read.
std::optional<std::string> process_image_path(std::uint32_t pid,
                                              std::string_view proc_root = "/proc");

// Whether a file name is one of Wine's loaders.
bool is_wine_loader(std::string_view file_name);

}  // namespace tarvex::x11
