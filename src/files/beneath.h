#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files/unique_fd.h"

namespace tarvex {

// How a path below a folder is resolved: with openat2 where the kernel has it, else
// (or when asked, as tests do) one component at a time.
enum class BeneathResolver { automatic, walk };

// Opens `relative` (no "." or ".." components, not absolute) below the folder open as
// `folder`, with `flags`, following no symbolic link on the way, the last component
// included, and never leaving the folder, however its contents change meanwhile:
// openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, or else an O_NOFOLLOW walk.
// Fails with errno set: ELOOP for a link, EXDEV for a way out.
UniqueFd open_beneath(int folder, const std::filesystem::path& relative, int flags, mode_t mode = 0,
                      BeneathResolver resolver = BeneathResolver::automatic);

// The folder holding the last component of `relative`, opened beneath `folder` as
// above (an O_PATH descriptor for the *at calls), and that component's name; "." when
// `relative` is empty, the folder itself. nullopt with errno set on failure.
struct EntryBeneath {
    UniqueFd folder;
    std::string name;
};
std::optional<EntryBeneath> open_entry_beneath(
    int folder, const std::filesystem::path& relative,
    BeneathResolver resolver = BeneathResolver::automatic);

}  // namespace tarvex
