#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "updater/outcome.h"

namespace tarvex {

// Puts `program` in the place of `executable`: written to a new private file in the same
// folder, flushed, given the executable's permissions, then renamed over it, so the path
// always holds either the whole old or the whole new program. Leaves nothing behind on
// failure; the description carries the system's reason.
std::optional<UpdaterError> replace_executable(const std::filesystem::path& executable,
                                               std::string_view program);

}  // namespace tarvex
