/*
 * Describes the files an install is expected to write and gives the tests small helpers to compare
 * against it: listing a folder's files, reading a whole file, and reading one value from a desktop
 * entry.
 */
#include "installed_tree.h"

#include <fstream>
#include <sstream>

namespace tarvex::e2e {

std::set<std::string> installed_files() {
    std::set<std::string> files = {
        "bin/tarvex",
        "share/applications/" + kAppId + ".desktop",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/man/man1/tarvex.1.gz",
    };
    // Adds one PNG per size; for example, "16" gives share/icons/hicolor/16x16/apps/<id>.png.
    for (const auto& size : kIconSizes)
        files.insert("share/icons/hicolor/" + size + "x" + size + "/apps/" + kAppId + ".png");
    return files;
}

std::set<std::string> files_below(const std::filesystem::path& folder) {
    std::set<std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        // Directories are skipped, so empty folders do not show up in the set.
        if (!item.is_directory())
            files.insert(std::filesystem::relative(item.path(), folder).string());
    }
    return files;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the file in binary; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string entry_value(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        // The first line anywhere in the text that starts with "key=" wins, and a key that is
        // absent gives an empty string.
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    }
    return {};
}

}  // namespace tarvex::e2e
