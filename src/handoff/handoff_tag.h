#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// How much of the installer's end is searched for the tag.
inline constexpr std::size_t kHandoffSearchWindow = 1048576;

inline constexpr std::string_view kHandoffBeginMarker = "---BEGIN_ADS_HANDOFF---";
inline constexpr std::string_view kHandoffEndMarker = "---END_ADS_HANDOFF---";
inline constexpr std::size_t kHandoffTokenField = 256;
inline constexpr std::size_t kHandoffTagSize =
    kHandoffBeginMarker.size() + kHandoffTokenField + kHandoffEndMarker.size();

// 1 to 256 bytes, each an ASCII letter, digit, "_" or "-".
bool is_valid_handoff_token(std::string_view token);

// The token of the last tag in `window` (the installer's last bytes). Only the last
// start marker is a candidate: a damaged later tag hides an intact earlier one.
std::optional<std::string> find_handoff_token(std::string_view window);

}  // namespace tarvex
