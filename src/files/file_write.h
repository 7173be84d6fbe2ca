#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex {

enum class FileAccess {
    // A file the user chose: an existing file keeps its permissions, a new one gets the
    // usual ones (0666 less the umask).
    usual,
    // A file in the application-data folder: it may hold tokens, so 0600.
    owner_only,
};

// Which file a name stood for: the same file keeps it whatever it is renamed to, and
// another file put in its place has another.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Replaces the entry `target` (creating it when missing) by writing a temporary file in
// the same folder and renaming it over the entry, so a failed write never destroys what
// was there. Links on the way to the folder are followed; the entry itself is replaced,
// never written through: a symbolic link there is replaced by the file, and the other
// names of a hard-linked file keep what they held. Returns the system's description of
// the error on failure.
std::optional<std::string> replace_file_contents(const std::filesystem::path& target,
                                                 std::string_view bytes, FileAccess access);

// The same for the entry `name` of the folder open as `folder`, the temporary file made
// and removed through that descriptor: nothing outside the folder is written.
std::optional<std::string> replace_file_contents_at(int folder, const std::string& name,
                                                    std::string_view bytes, FileAccess access);

// replace_file_contents_at, answering which file now stands at `name`.
std::variant<FileIdentity, std::string> write_new_file_at(int folder, const std::string& name,
                                                          std::string_view bytes,
                                                          FileAccess access);

// Adds `bytes` to the end of the regular file `name` of the folder open as `folder`,
// only while it is still the file `began` (the one a write made, not a file renamed or
// put in its place since), it has no other name (a hard link could lead anywhere), and
// it stays within `limit` bytes. Never through a symbolic link. Nothing is synced here
// (see sync_file_at). Returns the description of the refusal or error.
std::optional<std::string> append_file_contents_at(int folder, const std::string& name,
                                                   std::string_view bytes,
                                                   const FileIdentity& began, std::size_t limit);

// Makes what was written to the regular file `name` of the folder open as `folder`
// durable, so it can be renamed over the file it replaces. Anything else (a link, a
// folder, nothing) is left alone: there is nothing to sync.
std::optional<std::string> sync_file_at(int folder, const std::string& name);

// Whether `name` is named as the temporary files the replacing writes above make (and
// remove again, unless the process is killed midway): "." + the target's name + "." +
// 16 hexadecimal digits + ".tmp". Anyone's file may be named so.
bool is_temporary_file_name(std::string_view name);

// Whether the entry `name` of the folder open as `folder` is a temporary file that one of
// the writes above made and a kill left behind: named so for the file it is (its digits
// are its inode number, which no other file in the folder has), a regular file with this
// one name, owned by this user. A file that merely looks like one, or a link, is not.
bool is_left_temporary_file(int folder, std::string_view name);

// Writes every byte, resuming after interruptions and short writes. On false, errno
// holds the system's reason when it gave one.
bool write_all(int fd, std::string_view bytes);

// Deletes a file (a link itself, never what it names); every error, a missing file
// included, is ignored.
void remove_file_quietly(const std::filesystem::path& path);

}  // namespace tarvex
