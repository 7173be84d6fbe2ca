#pragma once

#include <string>
#include <string_view>

#include "handoff/handoff_tag.h"

namespace tarvex {

// A 300-byte hand-off tag carrying `field` (NUL-padded, cut at 256 bytes).
inline std::string handoff_tag(std::string_view field) {
    std::string token_field(field.substr(0, kHandoffTokenField));
    token_field.resize(kHandoffTokenField, '\0');
    return std::string(kHandoffBeginMarker) + token_field + std::string(kHandoffEndMarker);
}

// A tag whose end marker starts one byte late.
inline std::string damaged_end_tag(std::string_view field) {
    std::string tag = handoff_tag(field);
    tag.insert(kHandoffBeginMarker.size() + kHandoffTokenField, 1, '\0');
    return tag;
}

}  // namespace tarvex
