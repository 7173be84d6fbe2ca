/*
 * Turns the raw bytes of "installer.path" into a UTF-8 path. After an FF FE mark is stripped, the
 * byte count chooses UTF-16LE or UTF-8, and ill-formed text in either form is refused.
 */
#include "handoff/installer_path.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "files/unicode_text.h"

namespace tarvex {
namespace {

void append_utf8(std::string& out, UChar32 c) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    // The append is unchecked: strict_utf16 passes only non-surrogate code points, and each fits
    // in U8_MAX_LENGTH bytes.
    U8_APPEND_UNSAFE(buffer, length, c);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::optional<std::string> strict_utf16(const std::vector<char16_t>& units) {
    std::string text;
    const auto length = static_cast<std::int32_t>(units.size());
    std::int32_t at = 0;
    while (at < length) {
        UChar32 c = 0;
        U16_NEXT(units.data(), at, length, c);
        // U16_NEXT returns a lone surrogate unit as its own value, so this test catches an
        // unpaired high or low half.
        if (U_IS_SURROGATE(c))
            return std::nullopt;  // unpaired
        append_utf8(text, c);
    }
    return text;
}

}  // namespace

std::vector<char16_t> decode_utf16le_units(std::string_view bytes) {
    std::vector<char16_t> units;
    units.reserve(bytes.size() / 2);
    // The test i + 1 < size leaves out an odd last byte: 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<std::uint8_t>(bytes[i]);
        const auto high = static_cast<std::uint8_t>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    return units;
}

std::optional<std::string> decode_installer_path(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        bytes.remove_prefix(2);
    std::optional<std::string> text;
    // Parity alone chooses the encoding: 4 bytes are read as 2 UTF-16 units, while 5 bytes are
    // checked as UTF-8.
    if (bytes.size() % 2 == 0) {
        text = strict_utf16(decode_utf16le_units(bytes));
    } else if (is_valid_utf8(bytes)) {
        text = std::string(bytes);
    }
    if (!text)
        return std::nullopt;
    // White space and NULs are trimmed from both ends, and a path made only of them is refused.
    const auto trimmed = trim_white_space(*text, true);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

}  // namespace tarvex
