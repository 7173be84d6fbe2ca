/*
 * Creates each component of the path in turn as 0700, accepting ones that already exist, then
 * confirms the end is a folder and narrows it when ours.
 */
#include "common/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvex {

bool ensure_private_folder(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return true;
}

}  // namespace tarvex
