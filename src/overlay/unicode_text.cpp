/*
 * Cleans and lower-cases UTF-8 text through ICU's UnicodeString, with an ASCII fast path that
 * skips ICU when no byte has its high bit set.
 */
#include "overlay/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarvex {
namespace {

icu::UnicodeString from_utf8(std::string_view text) {
    // ICU's UTF-8 conversion turns each invalid sequence into U+FFFD, which is what repairs the
    // text.
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

std::string repaired_utf8(std::string_view text) {
    // Pure ASCII is always valid UTF-8, so it is returned unchanged.
    if (is_ascii(text))
        return std::string(text);
    return to_utf8(from_utf8(text));
}

std::string lower_case_full(std::string_view text) {
    // For ASCII the root-locale mapping changes only A-Z, so a byte loop gives the same result.
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString unicode = from_utf8(text);
    // With the root locale the result does not depend on the user's locale. Full mapping can
    // lengthen text: "İ" becomes "i" followed by a combining dot.
    unicode.toLower(icu::Locale::getRoot());
    return to_utf8(unicode);
}

}  // namespace tarvex
