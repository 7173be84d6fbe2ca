/*
 * Tests the semantic-version parser and precedence comparison. A helper parses each text and
 * records a failure naming the text if it does not parse. The tests walk a strictly ascending
 * chain in both directions, check that build metadata never changes precedence, and run lists of
 * texts that must be rejected or accepted.
 */
#include "updater/semver.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex {
namespace {

// Falls back to a default SemVer when parsing fails, so the comparison still runs and the failed
// EXPECT_TRUE names the offending text.
SemVer version(std::string_view text) {
    auto parsed = parse_semver(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(SemVer{});
}

TEST(SemVer, PrecedenceFollowsTheOrderOfTheStandard) {
    // Each version ranks strictly above the one before it.
    const std::vector<std::string_view> ascending = {
        "0.0.1",         "0.1.0",
        "0.1.1",         "0.2.0-0",
        "0.2.0-1",       "0.2.0-9",
        "0.2.0-10",      "0.2.0-alpha",
        "0.2.0-alpha.1", "0.2.0-alpha.beta",
        "0.2.0-beta",    "0.2.0-beta.2",
        "0.2.0-beta.11", "0.2.0-rc.1",
        "0.2.0",         "0.10.0",
        "1.0.0",         "2.0.0",
        "10.0.0",        "99999999999999999999999.0.0",
    };
    // Each neighbouring pair is compared both ways, so the ordering is checked from each side. For
    // example, i = 1 needs "0.0.1" < "0.1.0" and "0.1.0" > "0.0.1". The last entry has a major
    // number far beyond 64 bits, so it must still parse and rank above 10.0.0.
    for (std::size_t i = 1; i < ascending.size(); ++i) {
        EXPECT_EQ(compare_precedence(version(ascending[i - 1]), version(ascending[i])),
                  std::strong_ordering::less)
            << ascending[i - 1] << " < " << ascending[i];
        EXPECT_EQ(compare_precedence(version(ascending[i]), version(ascending[i - 1])),
                  std::strong_ordering::greater)
            << ascending[i] << " > " << ascending[i - 1];
    }
}

TEST(SemVer, BuildMetadataDoesNotCount) {
    const std::pair<std::string_view, std::string_view> equal[] = {
        {"0.1.0", "0.1.0+build.5"},
        {"1.0.0-rc.1+a", "1.0.0-rc.1+b.c"},
        {"1.2.3", "1.2.3"},
    };
    // In every pair the part after '+' differs or is missing, yet precedence must come out equal.
    for (auto [a, b] : equal) {
        EXPECT_EQ(compare_precedence(version(a), version(b)), std::strong_ordering::equal)
            << a << " = " << b;
    }
}

TEST(SemVer, RejectsTextsThatAreNotVersions) {
    // Covers missing or extra numeric parts, leading zeros in numbers and numeric pre-release
    // identifiers, empty identifiers, surrounding spaces, a prefix, signs and characters other
    // than letters, digits and hyphens.
    for (std::string_view text :
         {"",         "1",          "1.0",       "1.0.0.0", "v1.0.0", " 1.0.0",   "1.0.0 ",
          "01.0.0",   "1.00.0",     "1.0.01",    "1.0.0-",  "1.0.0+", "1.0.0-01", "1.0.0-a..b",
          "1.0.0-a.", "1.0.0+a..b", "1.0.0-a_b", "-1.0.0",  "1.-1.0", "1.0.x",    "1.0.0-+"}) {
        EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
    }
}

TEST(SemVer, AcceptsEveryFormTheStandardAllows) {
    // Leading zeros stay legal in alphanumeric pre-release identifiers and anywhere in build
    // metadata, and an identifier may be made only of hyphens.
    for (std::string_view text :
         {"0.0.0", "1.0.0-0A.is.legal", "1.0.0-x-y-z.--", "1.0.0+001",
          "1.0.0-alpha+exp.sha.5114f85", "1.0.0+21AF26D3----117B344092BD"}) {
        EXPECT_TRUE(parse_semver(text)) << text;
    }
}

}  // namespace
}  // namespace tarvex
