#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// The byte pairs of a buffer as little-endian 16-bit units; an odd last byte is left out.
std::vector<char16_t> decode_utf16le_units(std::string_view bytes);

// The installer's path from the bytes of "installer.path", as UTF-8 text: after an
// optional FF FE mark, an even number of bytes is strict UTF-16LE and an odd number
// strict UTF-8; then white space and NULs are trimmed from both ends. nullopt when
// the text is ill-formed or nothing is left.
std::optional<std::string> decode_installer_path(std::string_view bytes);

}  // namespace tarvex
