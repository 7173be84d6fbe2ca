#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// The text with every invalid UTF-8 sequence replaced by U+FFFD, so that it can be
// written as JSON. Paths and window titles on this platform are bytes, not text.
std::string repaired_utf8(std::string_view text);

// Lower case with full Unicode case mapping (one character may become several),
// independent of the user's locale. Invalid sequences become U+FFFD.
std::string lower_case_full(std::string_view text);

}  // namespace tarvex
