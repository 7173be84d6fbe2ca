#include "files/path_scope.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace tarvex {
namespace {

bool plain_absolute(const std::filesystem::path& path) {
    if (!path.is_absolute() || path.native().find('\0') != std::string::npos)
        return false;
    return std::none_of(path.begin(), path.end(), [](const std::filesystem::path& part) {
        return part == "." || part == "..";
    });
}

std::optional<std::filesystem::path> canonical_form(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// Components without the empty one a trailing separator leaves.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> parts;
    for (const auto& part : path) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

}  // namespace

bool path_in_folder_scope(const std::filesystem::path& requested,
                          const std::filesystem::path& folder) {
    // Without dot segments, the part of the path that does not exist yet holds no link
    // and no way back up, so resolving the existing part settles where it points.
    if (!plain_absolute(requested) || !folder.is_absolute())
        return false;
    const auto target = canonical_form(requested);
    const auto root = canonical_form(folder);
    if (!target || !root)
        return false;
    const auto target_parts = components(*target);
    const auto root_parts = components(*root);
    return target_parts.size() >= root_parts.size() &&
           std::equal(root_parts.begin(), root_parts.end(), target_parts.begin());
}

}  // namespace tarvex
