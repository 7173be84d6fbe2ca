#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "files/file_write.h"

namespace tarvex {

enum class ReadFailure {
    metadata,    // the file's metadata could not be read (missing, say)
    too_large,   // more than the limit, by its metadata or by what was read
    unreadable,  // opening or reading failed, or it is not a regular file
    link,        // a symbolic link where none is followed
    hard_link,   // a file with more than one name, where only a file of one's own is read
    changed      // the file changed while a piece of it was read
};

// Whether the file itself may be reached through a link: a symbolic link read through,
// or a file that other names share. Refused, only a file with this one name is read, so
// nothing reaches a file that lives elsewhere.
enum class FinalLink { follow, refuse };

struct ReadError {
    ReadFailure failure;
    std::string description;  // the system's description of the error
};

// Reads a regular file whole, never more than limit + 1 bytes, so neither a FIFO, a
// device nor a file that grows while it is read can hang or exhaust the program.
std::variant<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                       std::size_t limit,
                                                       FinalLink link = FinalLink::follow);

// The same for the entry `name` of the folder open as `folder` (AT_FDCWD: the working
// folder); a symbolic link there is read through, or refused as a link, dangling or
// looping ones included, as is a hard-linked file. Either way the file read is the one
// looked at: one put in its place meanwhile is refused as unreadable.
std::variant<std::string, ReadError> read_regular_file_at(int folder, const char* name,
                                                          std::size_t limit,
                                                          FinalLink link = FinalLink::follow);

// Which file was read, and as it was then: another file put in its place, or the file
// written to since, has another version. Told by its change time, which every write and
// every change of its times moves on and no program can put back, as it can the
// modification time: a rewrite of the same size with that time restored is still a change.
struct FileVersion {
    FileIdentity file;
    std::uint64_t size = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileVersion&) const = default;
};

struct FilePiece {
    std::string bytes;
    FileVersion version;
};

// Up to `length` bytes of the entry `name` from `offset` on (fewer at its end, none past
// it), the file judged as read_regular_file_at judges it whole (links, and its size
// against `limit`), with the version they were read from. A file that changed while the
// piece was read is refused as changed, so that the piece holds one version's bytes.
std::variant<FilePiece, ReadError> read_regular_file_piece_at(int folder, const char* name,
                                                              std::size_t offset,
                                                              std::size_t length, std::size_t limit,
                                                              FinalLink link = FinalLink::follow);

// The last `window` bytes of a regular file (all of it when it is smaller), read in one
// pass from the offset computed from the open file's size. nullopt on any failure.
std::optional<std::string> read_regular_file_tail(const std::filesystem::path& path,
                                                  std::size_t window);

}  // namespace tarvex
