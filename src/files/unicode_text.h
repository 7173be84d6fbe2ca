#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

// Strict UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The length of `utf8` up to its last whole character: without the first bytes of a
// character whose rest lies beyond them. Ill-formed bytes are kept, for a validation to
// refuse.
std::size_t whole_characters_length(std::string_view utf8);

// Well-formed UTF-8 text without the Unicode White_Space (and, when asked, U+0000)
// at both ends.
std::string_view trim_white_space(std::string_view utf8, bool nul_too = false);

// The suggested file name for an exported crosshair called `name`: characters other
// than letters, numbers, space and "-_.()" become "_", spaces are trimmed, trailing
// ".json" removed repeatedly, then ".json" appended.
std::string export_file_name(std::string_view name);

}  // namespace tarvex
