#pragma once

#include <filesystem>

namespace tarvex {

// Whether a page may touch `requested`: it must be absolute, hold no "." or ".."
// component, and its canonical form (symbolic links resolved; a part that does not
// exist yet taken as written) must be `folder`'s canonical form or lie below it,
// compared folder by folder, so a sibling such as "<folder>2" is not inside.
bool path_in_folder_scope(const std::filesystem::path& requested,
                          const std::filesystem::path& folder);

}  // namespace tarvex
