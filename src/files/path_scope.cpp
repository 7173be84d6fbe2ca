/*
 * Decides whether a path lies within a folder by comparing whole path components rather than
 * characters, answering the remainder relative to that folder.
 */
#include "files/path_scope.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace tarvex {
namespace {

// Components without the empty one a trailing separator leaves.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> parts;
    for (const auto& part : path) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// The root's components must be a leading run of the path's; the rest, joined, is the result,
// empty when both are equal. With an empty root every path is below it.
std::optional<std::filesystem::path> below(const std::vector<std::filesystem::path>& parts,
                                           const std::filesystem::path& root) {
    const auto root_parts = components(root);
    if (parts.size() < root_parts.size() ||
        !std::equal(root_parts.begin(), root_parts.end(), parts.begin())) {
        return std::nullopt;
    }
    std::filesystem::path relative;
    for (auto part = parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size());
         part != parts.end(); ++part) {
        relative /= *part;
    }
    return relative;
}

}  // namespace

std::optional<std::filesystem::path> path_below_folder(const std::filesystem::path& requested,
                                                       const std::filesystem::path& folder) {
    if (requested.empty() || !folder.is_absolute() ||
        requested.native().find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const auto parts = components(requested);
    if (std::any_of(parts.begin(), parts.end(), [](const std::filesystem::path& part) {
            return part == "." || part == "..";
        })) {
        return std::nullopt;
    }
    // A relative path comes back as given, its empty components dropped.
    if (requested.is_relative())
        return below(parts, {});
    if (auto relative = below(parts, folder))
        return relative;
    // The canonical form, which follows links, is tried only when the folder as given does not
    // match; if the folder cannot be resolved, for example because it is missing, nothing is
    // answered.
    std::error_code error;
    const auto canonical = std::filesystem::canonical(folder, error);
    if (error)
        return std::nullopt;
    return below(parts, canonical);
}

}  // namespace tarvex
