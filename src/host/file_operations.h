#pragma once

#include <filesystem>

#include "host/host_operations.h"

namespace tarvex {

// The largest text file a page may read.
inline constexpr std::size_t kPageTextFileLimit = 64 * 1024 * 1024;

// The page's file access, confined to the application-data folder and everything
// below it; a relative path is taken relative to that folder. Every file is reached
// from the folder's descriptor without following a symbolic link on the way, so a
// folder swapped for a link meanwhile cannot lead outside. Nor is a link as the file
// itself followed: it exists, its read is refused ("the file <path> is a symbolic
// link"), and a write or a rename replaces or moves the link, never what it names. A
// page thus reads and writes nothing outside the folder, whatever links lie in it:
//   "plugin:fs|exists" {path} -> bool
//   "plugin:fs|read_text_file" {path} -> the text; refused when it is not UTF-8
//   "plugin:fs|write_text_file" {path, contents, append?} -> null; the file is the
//       user's alone. The contents may come as the text handed over beside the
//       arguments instead. With `append` true they go at the end of the existing file:
//       a long text goes in pieces, each passed on without holding up the window
//   "plugin:fs|rename" {from, to} -> null; replaces `to` (a safe save renames its
//       temporary file over the real one, synced first), both paths in the folder
// A path outside the folder is refused before anything is touched.
void register_file_operations(HostOperations& operations, AppHost& host,
                              std::filesystem::path folder);

}  // namespace tarvex
