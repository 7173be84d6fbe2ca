#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

enum class FileAccess {
    // A file the user chose: an existing file keeps its permissions, a new one gets the
    // usual ones (0666 less the umask).
    usual,
    // A file in the application-data folder: it may hold tokens, so 0600.
    owner_only,
};

// Replaces the contents of `target` (creating it when missing) by writing a temporary
// file in the same folder and renaming it over the target, so a failed write never
// destroys what was there. A symbolic link is written through, like an ordinary write.
// Returns the system's description of the error on failure.
std::optional<std::string> replace_file_contents(const std::filesystem::path& target,
                                                 std::string_view bytes, FileAccess access);

// The same for the entry `name` of the folder open as `folder`, the temporary file made
// and removed through that descriptor. The entry itself is replaced, a symbolic link too:
// nothing outside the folder is written.
std::optional<std::string> replace_file_contents_at(int folder, const std::string& name,
                                                    std::string_view bytes, FileAccess access);

// Adds `bytes` to the end of the existing regular file `name` of the folder open as
// `folder`, never through a symbolic link: a text too long to hand over at once is
// written in pieces, the first by replace_file_contents_at. Nothing is synced here (see
// sync_file_at). Returns the system's description of the error on failure.
std::optional<std::string> append_file_contents_at(int folder, const std::string& name,
                                                   std::string_view bytes);

// Makes what was written to the regular file `name` of the folder durable, so it can be
// renamed over the file it replaces. Anything else (a link, a folder, nothing) is left
// alone: there is nothing to sync.
std::optional<std::string> sync_file_at(int folder, const std::string& name);

// Writes every byte, resuming after interruptions and short writes. On false, errno
// holds the system's reason when it gave one.
bool write_all(int fd, std::string_view bytes);

// Deletes a file; every error, a missing file included, is ignored.
void remove_file_quietly(const std::filesystem::path& path);

}  // namespace tarvex
