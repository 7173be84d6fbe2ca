/*
 * Opens a path below an open folder without following symbolic links and without leaving that
 * folder. open_beneath checks the path, tries openat2 with RESOLVE_BENEATH and
 * RESOLVE_NO_SYMLINKS, and falls back to open_walking, which opens one component at a time
 * relative to the one before. open_entry_beneath opens the parent path this way for *at calls.
 */
#include "files/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace tarvex {
namespace {

// Whether openat2 answered; false when the kernel (or a filter in front of it) lacks it.
bool openat2_answered(int error) {
    // Only these errors mean openat2 never judged the path, so the walk is tried instead; any
    // other error is its verdict.
    return error != ENOSYS && error != EPERM && error != E2BIG;
}

UniqueFd open_walking(int folder, const std::filesystem::path& relative, int flags, mode_t mode) {
    // A duplicate, so replacing current never closes the caller's descriptor.
    UniqueFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current)
        return current;
    auto part = relative.begin();
    if (part == relative.end()) {
        errno = EINVAL;
        return {};
    }
    while (true) {
        const std::filesystem::path& name = *part;
        // A trailing slash yields an empty last component: in the walk, "a/b/" opens "a", then
        // "b", and then fails with EXDEV.
        if (name.empty() || name == "." || name == ".." || name.is_absolute()) {
            errno = EXDEV;
            return {};
        }
        const bool last = std::next(part) == relative.end();
        const int part_flags =
            last ? flags | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        UniqueFd next(::openat(current.get(), name.c_str(), part_flags, mode));
        if (!next) {
            // O_NOFOLLOW on a link gives ELOOP; O_DIRECTORY on a link opened as a path,
            // ENOTDIR. Both are a link on the way.
            if (errno == ENOTDIR && !last)
                errno = ELOOP;
            return next;
        }
        if (last)
            return next;
        current = std::move(next);
        ++part;
    }
}

}  // namespace

UniqueFd open_beneath(int folder, const std::filesystem::path& relative, int flags, mode_t mode,
                      BeneathResolver resolver) {
    if (relative.empty() || relative.is_absolute() ||
        relative.native().find('\0') != std::string::npos) {
        // An empty path is EINVAL; an absolute path or one with a NUL inside is EXDEV.
        errno = relative.empty() ? EINVAL : EXDEV;
        return {};
    }
    if (resolver == BeneathResolver::automatic) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        // openat2 refuses a nonzero mode unless the flags create a file.
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        const long fd = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || openat2_answered(errno))
            return UniqueFd(static_cast<int>(fd));
    }
    return open_walking(folder, relative, flags, mode);
}

std::optional<EntryBeneath> open_entry_beneath(int folder, const std::filesystem::path& relative,
                                               BeneathResolver resolver) {
    const std::filesystem::path parent = relative.parent_path();
    // For "a/b" the parent is "a"; for "b" it is empty, and the folder itself is reopened as
    // O_PATH.
    UniqueFd parent_fd = parent.empty()
                             ? UniqueFd(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC))
                             : open_beneath(folder, parent, O_PATH | O_DIRECTORY, 0, resolver);
    if (!parent_fd)
        return std::nullopt;
    const std::string name = relative.empty() ? "." : relative.filename().string();
    if (name.empty() || name == "..") {
        errno = EXDEV;
        return std::nullopt;
    }
    return EntryBeneath{std::move(parent_fd), name};
}

}  // namespace tarvex
