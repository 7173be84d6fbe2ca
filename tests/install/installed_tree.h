#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace tarvex::e2e {

inline const std::string kAppId = "io.tarvex.desktop";
inline const std::set<std::string> kIconSizes = {"16", "24", "32", "48", "64", "128", "256"};

// Every file below the prefix, whoever installs it.
std::set<std::string> installed_files();

// The files below `folder`, as paths relative to it.
std::set<std::string> files_below(const std::filesystem::path& folder);

std::string read_file(const std::filesystem::path& path);

// The value of `key` in a desktop entry's [Desktop Entry] group.
std::string entry_value(const std::string& entry, const std::string& key);

}  // namespace tarvex::e2e
