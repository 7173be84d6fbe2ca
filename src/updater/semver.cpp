/*
 * Parses Semantic Versioning text into its numeric core and its pre-release identifiers, and
 * orders two versions by precedence. Parsing removes the build metadata after the first '+', then
 * the pre-release after the first '-', checking each as dot-separated identifiers. What remains
 * must be exactly three numeric identifiers. Numbers stay as digit text and compare by length
 * first, then character by character, which matches numeric order because leading zeros are
 * refused.
 */
#include "updater/semver.h"

#include <algorithm>

namespace tarvex {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, is_digit);
}

// A numeric identifier: digits without a leading zero (a lone "0" is fine).
bool is_numeric_identifier(std::string_view text) {
    return !text.empty() && all_digits(text) && (text.size() == 1 || text.front() != '0');
}

// Keeps empty parts: "1..2" gives "1", "", "2", and empty text gives one empty part, which the
// callers then refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Build identifiers may have leading zeros, as in "001"; pre-release identifiers may not, unless
// they also contain a letter or hyphen, as in "0a".
bool valid_dot_identifiers(std::string_view text, bool reject_leading_zeros) {
    for (std::string_view part : split(text, '.')) {
        if (part.empty() || !std::ranges::all_of(part, is_identifier_char))
            return false;
        if (reject_leading_zeros && all_digits(part) && !is_numeric_identifier(part))
            return false;
    }
    return true;
}

// Meant for digit text without leading zeros: the longer number is the larger, so "10" > "9", and
// equal lengths compare as text.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return a.size() <=> b.size();
    return a.compare(b) <=> 0;
}

// Numeric identifiers rank below alphanumeric ones, and two alphanumeric identifiers compare in
// ASCII order. For example, "2" < "alpha" < "beta".
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric)
        return compare_numbers(a, b);
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    // Everything after a '+' must be valid identifiers and is then dropped, so "1.0.0+build.5"
    // parses as 1.0.0.
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        if (!valid_dot_identifiers(text.substr(plus + 1), false))
            return std::nullopt;
        text = text.substr(0, plus);
    }
    std::string_view pre;
    const std::size_t dash = text.find('-');
    // The first '-' starts the pre-release, and later hyphens belong to it, as in "1.0.0-rc-1".
    if (dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        if (!valid_dot_identifiers(pre, true))
            return std::nullopt;
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3 || !std::ranges::all_of(core, is_numeric_identifier))
        return std::nullopt;

    SemVer version{std::string(core[0]), std::string(core[1]), std::string(core[2]), {}};
    if (dash != std::string_view::npos) {
        for (std::string_view part : split(pre, '.'))
            version.pre_release.emplace_back(part);
    }
    return version;
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
    for (auto [x, y] :
         {std::pair{&a.major, &b.major}, {&a.minor, &b.minor}, {&a.patch, &b.patch}}) {
        if (auto order = compare_numbers(*x, *y); order != 0)
            return order;
    }
    // A release ranks above its pre-releases.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        // false ranks below true, so the side without a pre-release is greater: 1.0.0 >
        // 1.0.0-rc.1, and two empty lists are equal.
        return a.pre_release.empty() <=> b.pre_release.empty();
    }
    const std::size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (auto order = compare_identifiers(a.pre_release[i], b.pre_release[i]); order != 0) {
            return order;
        }
    }
    // When every shared identifier is equal, the version with more identifiers ranks higher:
    // 1.0.0-alpha < 1.0.0-alpha.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tarvex
