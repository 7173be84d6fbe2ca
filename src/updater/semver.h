#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// A Semantic Versioning 2.0.0 version. Numeric parts are kept as their digit text so
// that no length of number overflows; build metadata is dropped since precedence
// ignores it.
struct SemVer {
    std::string major;
    std::string minor;
    std::string patch;
    std::vector<std::string> pre_release;
};

// The version, or nothing when the text is not a valid SemVer 2.0.0 version.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: numeric parts numerically, a pre-release before its release, pre-release
// identifiers numeric-before-alphanumeric and field by field.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace tarvex
