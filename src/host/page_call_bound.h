#pragma once

#include <cstddef>
#include <string_view>

#include "host/file_operations.h"

namespace tarvex {

// The most text one page call may hand over, counted as the page counts it (UTF-16 code
// units) over the command's name, its arguments' JSON and the text beside them, and in
// UTF-8, the form the host keeps them in, no more bytes either. The host measures a call's
// code units before it reads, parses or checks anything else of it, so a call over its
// window's bound costs nothing and changes nothing; it stops reading a call whose UTF-8
// passes the bound, which the page interface refuses before it leaves the page.
//
// The main window's largest calls write a whole library file (at most what a read takes
// back) or publish a crosshair taken from that library; a mebibyte more covers the name
// and arguments around them. The overlay and arcade pages listen, announce themselves
// and close their window in calls of a few hundred bytes; the largest is the overlay's
// shape where nothing blends it, at most some 300 KB of rectangles.
inline constexpr std::size_t kMainWindowCallBound = kPageTextFileLimit + 1024 * 1024;
inline constexpr std::size_t kOtherWindowCallBound = 1024 * 1024;

// What the calls a window's page has under way, not yet answered, hold together: no more
// code units than one call's bound, and no more than this many calls, however small (a
// call costs the windows' thread some tens of microseconds, so those of a burst that
// arrive together are handled within a few milliseconds). The page interface keeps to it
// by holding back a call until it fits; the host refuses a call posted past the
// interface that does not.
inline constexpr std::size_t kCallsAtOnce = 256;

// The most values the arguments of one call may hold (each number, string, literal,
// array and object counts one): a crosshair of 24 layers with every animation track full
// holds about 30,000, and a document of many small values costs the program many times
// its text.
inline constexpr std::size_t kArgumentValueBound = 100'000;

std::size_t page_call_bound(std::string_view window_label);

// The answer to a call over its window's bound.
std::string page_call_too_large_message(std::string_view window_label);
// The answer to a call past what the window's calls under way may hold together.
std::string page_calls_busy_message(std::string_view window_label);

}  // namespace tarvex
