#pragma once

#include <cstddef>
#include <string_view>

#include "host/file_operations.h"

namespace tarvex {

// The most text one page call may hand over, counted as the page counts it (UTF-16 code
// units) over the command's name, its arguments' JSON and the text beside them. The host
// measures a call before it reads, parses or checks anything else of it, so a call over
// its window's bound costs nothing and changes nothing.
//
// The main window's largest calls write a whole library file (at most what a read takes
// back) or publish a crosshair taken from that library; a mebibyte more covers the name
// and arguments around them. The overlay and arcade pages only listen, announce
// themselves and close their window: their calls are a few hundred bytes.
inline constexpr std::size_t kMainWindowCallBound = kPageTextFileLimit + 1024 * 1024;
inline constexpr std::size_t kOtherWindowCallBound = 1024 * 1024;

std::size_t page_call_bound(std::string_view window_label);

// The answer to a call over its window's bound.
std::string page_call_too_large_message(std::string_view window_label);

}  // namespace tarvex
