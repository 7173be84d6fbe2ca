/*
 * Checks the two text helpers applied to program names and titles. lower_case_full applies
 * Unicode's full lower-case mapping, including the final-sigma rule. repaired_utf8 replaces
 * ill-formed UTF-8.
 */
#include "overlay/unicode_text.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(LowerCaseFull, UsesTheFullMapping) {
    struct Case {
        std::string_view text;
        std::string_view lower;
    };
    // Sigma becomes final only at the end of a word, and a titlecase letter maps to its lower-case
    // form.
    const Case cases[] = {
        {"ShooterGame.EXE", "shootergame.exe"},
        {"ÉCOLE.EXE", "école.exe"},
        {"ΟΔΟΣ.EXE", "οδοσ.exe"},  // a letter follows the dot: not a final sigma
        {"ΟΔΟΣ", "οδος"},
        {"İ.exe", "i̇.exe"},  // one letter becomes two code points
        {"ǅ", "ǆ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lower_case_full(c.text), c.lower) << c.text;
    }
}

TEST(RepairedUtf8, ReplacesEachIllFormedSequence) {
    struct Case {
        std::string_view bytes;
        std::string_view repaired;
    };
    // A sequence that could never begin a valid character gets one replacement per byte, as the
    // overlong, surrogate and out-of-range cases show. A valid but cut-off start gets a single
    // replacement for the whole. An embedded NUL is kept, so those views are built with explicit
    // lengths.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "é"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"cut \xE2\x82", "cut \xEF\xBF\xBD"},
        {std::string_view("nul\0inside", 10), std::string_view("nul\0inside", 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repaired_utf8(c.bytes), c.repaired) << c.bytes;
    }
}

}  // namespace
}  // namespace tarvex
