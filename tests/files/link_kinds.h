#pragma once

#include <filesystem>

namespace tarvex {

// The two ways a name can lead to a file that lives elsewhere.
struct LinkKind {
    const char* name;
    void (*make)(const std::filesystem::path& target, const std::filesystem::path& link);
};

inline const LinkKind kLinkKinds[] = {
    {"a symbolic link",
     [](const std::filesystem::path& target, const std::filesystem::path& link) {
         std::filesystem::create_symlink(target, link);
     }},
    {"a hard link",
     [](const std::filesystem::path& target, const std::filesystem::path& link) {
         std::filesystem::create_hard_link(target, link);
     }},
};

}  // namespace tarvex
