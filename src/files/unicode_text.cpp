/*
 * Handles UTF-8 text code point by code point through ICU's U8_NEXT, for validating, trimming,
 * cutting at character boundaries and building export file names.
 */
#include "files/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace tarvex {
namespace {

// Walks the code points of well-formed or ill-formed UTF-8; ill-formed ones come as < 0.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        // U8_NEXT advances `at` past one code point, or past one ill-formed sequence with c
        // negative, so the slice passed on covers exactly the bytes consumed.
        U8_NEXT(bytes, at, length, c);
        visit(c,
              text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
}

bool keeps_in_file_name(UChar32 c) {
    switch (c) {
        case ' ':
        case '-':
        case '_':
        case '.':
        case '(':
        case ')':
            return true;
        default:
            // Any alphabetic character, and any character of the Number categories: decimal
            // digits, letter numbers and other numbers.
            return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK);
    }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    bool valid = true;
    for_each_code_point(bytes, [&](UChar32 c, std::string_view) { valid = valid && c >= 0; });
    return valid;
}

std::size_t whole_characters_length(std::string_view utf8) {
    const std::size_t length = utf8.size();
    // A character is at most four bytes long: its lead is among the last four.
    for (std::size_t back = 1; back <= std::min<std::size_t>(length, 4); ++back) {
        const auto byte = static_cast<std::uint8_t>(utf8[length - back]);
        if (U8_IS_TRAIL(byte))
            continue;
        const auto bytes = static_cast<std::size_t>(U8_COUNT_TRAIL_BYTES(byte)) + 1;
        // Text ending in the lone lead byte 0xC3 needs two bytes, more than the one seen, so that
        // byte is dropped; ending in 0xC3 0xA9, the two seen suffice and the length stays. When
        // the last four bytes are all trail bytes, the length stays too.
        return bytes > back ? length - back : length;
    }
    return length;
}

std::string_view trim_white_space(std::string_view utf8, bool nul_too) {
    // begin starts past the end and end at zero, so text where nothing is kept gives an empty
    // view.
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    std::size_t offset = 0;
    for_each_code_point(utf8, [&](UChar32 c, std::string_view encoded) {
        if (!(u_isUWhiteSpace(c) || (nul_too && c == 0))) {
            begin = std::min(begin, offset);
            end = offset + encoded.size();
        }
        offset += encoded.size();
    });
    return begin < end ? utf8.substr(begin, end - begin) : std::string_view();
}

std::string export_file_name(std::string_view name) {
    std::string result;
    for_each_code_point(name, [&](UChar32 c, std::string_view encoded) {
        if (c >= 0 && keeps_in_file_name(c)) {
            result += encoded;
        } else {
            // Each rejected code point, and each ill-formed sequence, becomes a single "_".
            result += '_';
        }
    });
    // Only ASCII spaces are trimmed, other white space having become "_" above. Example: "
    // a.json.json " becomes "a.json.json", then "a", then "a.json"; an empty name gives ".json".
    const auto first = result.find_first_not_of(' ');
    result = first == std::string::npos
                 ? std::string()
                 : result.substr(first, result.find_last_not_of(' ') - first + 1);
    constexpr std::string_view suffix = ".json";
    while (result.ends_with(suffix))
        result.resize(result.size() - suffix.size());
    return result + std::string(suffix);
}

}  // namespace tarvex
