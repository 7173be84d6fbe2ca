/*
 * Finds the hand-off token in an installer's last bytes: the last begin marker, a fixed 256-byte
 * token field padded with NULs, then the end marker, with the token checked against a narrow
 * character set.
 */
#include "handoff/handoff_tag.h"

#include <algorithm>

namespace tarvex {

bool is_valid_handoff_token(std::string_view token) {
    if (token.empty() || token.size() > kHandoffTokenField)
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

std::optional<std::string> find_handoff_token(std::string_view window) {
    const auto start = window.rfind(kHandoffBeginMarker);
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto tag = window.substr(start);
    // A tag cut short by the end of the window is refused, not read in part.
    if (tag.size() < kHandoffTagSize)
        return std::nullopt;
    const auto end_marker =
        tag.substr(kHandoffBeginMarker.size() + kHandoffTokenField, kHandoffEndMarker.size());
    if (end_marker != kHandoffEndMarker)
        return std::nullopt;
    auto field = tag.substr(kHandoffBeginMarker.size(), kHandoffTokenField);
    // The first NUL ends the token; a field with no NUL keeps all 256 bytes.
    field = field.substr(0, field.find('\0'));
    if (!is_valid_handoff_token(field))
        return std::nullopt;
    return std::string(field);
}

}  // namespace tarvex
