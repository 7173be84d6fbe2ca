#pragma once

#include <filesystem>

namespace tarvex {

// Creates the folder and its missing parents as 0700 and narrows an existing folder
// of ours to 0700. Returns whether the folder exists afterwards.
bool ensure_private_folder(const std::filesystem::path& folder);

}  // namespace tarvex
