#pragma once

#include <filesystem>
#include <optional>

namespace tarvex {

// Where a page's path lies inside `folder` (absolute), as a path relative to it (empty
// for the folder itself); nothing when it lies outside. A relative path is taken
// relative to the folder; an absolute one must name the folder, as given or in its
// canonical form, or something below it, compared folder by folder, so a sibling such
// as "<folder>2" is outside. No "." or ".." component is accepted anywhere. Links are
// not looked at here: opening the result beneath the folder settles them.
std::optional<std::filesystem::path> path_below_folder(const std::filesystem::path& requested,
                                                       const std::filesystem::path& folder);

}  // namespace tarvex
