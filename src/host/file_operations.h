#pragma once

#include <filesystem>

#include "host/host_operations.h"

namespace tarvex {

// The largest text file a page may read, and so the most it may write: a file larger
// than that could never be read back.
inline constexpr std::size_t kPageTextFileLimit = 64 * 1024 * 1024;

// The main window's temporary library file, renamed over "library.json" once whole.
inline constexpr std::string_view kPageTemporaryLibrary = "library.json.tmp";

// The page's file access, confined to the application-data folder and everything
// below it; a relative path is taken relative to that folder. Every file is reached
// from the folder's descriptor without following a symbolic link on the way, so a
// folder swapped for a link meanwhile cannot lead outside. Nor is a link as the file
// itself followed: it exists, its read is refused ("the file <path> is a symbolic
// link"), and a write or a rename replaces or moves the link, never what it names. A
// file with another name (a hard link, which may lie anywhere) is refused alike ("the
// file <path> is a hard link"), to reads and appends; a write replaces the name alone.
// A page thus reads and writes nothing outside the folder, whatever links lie in it:
//   "plugin:fs|exists" {path} -> bool
//   "plugin:fs|read_text_file" {path} -> the text; refused when it is not UTF-8 or
//       larger than kPageTextFileLimit
//   "plugin:fs|read_text_file" {path, offset, length, version?} -> {text, end, size,
//       version}: a piece of the file from the byte `offset` on, at most `length` (at
//       least 4) bytes ending on a whole character, so that a large file reaches the page
//       without holding up the windows while one answer the size of the file is handed
//       over. `end` is where the next piece begins, `size` the file's; `version` names
//       the file as it was read, and a piece asked for with the version of the pieces
//       before is refused ("the file <path> changed while it was read") when the file
//       has been replaced or written to since, so pieces of two versions are never put
//       together. Each piece is judged as the whole file is, links and bounds alike
//   "plugin:fs|write_text_file" {path, contents, append?} -> null; the file is the
//       user's alone, and no larger than a read takes. The contents may come as the
//       text handed over beside the arguments instead. With `append` true they go at
//       the end of the file the last write to that path made, while it is that file
//       and not yet renamed: a long text goes in pieces, each passed on without
//       holding up the window
//   "plugin:fs|rename" {from, to} -> null; replaces `to` (a safe save renames its
//       temporary file over the real one, synced first), both paths in the folder
// Writes, appends and renames run one after another in the order they came. A path
// outside the folder is refused before anything is touched.
void register_file_operations(HostOperations& operations, AppHost& host,
                              std::filesystem::path folder);

// Removes what saves ended by a kill left in the folder: the page's temporary library
// file and the host's own temporary files, each only where it is surely the program's
// (is_left_temporary_file); a user's file named like one stays. For the start, before
// any page runs.
void remove_interrupted_saves(const std::filesystem::path& folder);

}  // namespace tarvex
