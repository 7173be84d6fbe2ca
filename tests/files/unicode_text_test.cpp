#include "files/unicode_text.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

TEST(ExportFileName, KeepsLettersAndNumbersOfEveryScriptAndReplacesTheRest) {
    struct Case {
        std::string_view name;
        std::string_view file;
    };
    const Case cases[] = {
        {"Red Dot", "Red Dot.json"},
        {"a/b:c*?", "a_b_c__.json"},
        {"  spaced  ", "spaced.json"},
        {"Mine.json.json", "Mine.json"},
        {"Mine.JSON", "Mine.JSON.json"},
        {"Ünïcødé ½", "Ünïcødé ½.json"},    // ½ is a number (No)
        {"日本語 ٣ Ⅻ", "日本語 ٣ Ⅻ.json"},  // CJK letters, Arabic-Indic digit, Roman numeral
        {"ok \U0001F3AF", "ok _.json"},     // an emoji is one character, one "_"
        {"", ".json"},
        {"   .json  ", ".json"},
        {"one\ttwo", "one_two.json"},
        {"(x)-y_z.v2", "(x)-y_z.v2.json"},
        {"\xE2\x80\x83wide\xE2\x80\x83", "_wide_.json"},  // em spaces are not spaces here
        {"a\nb", "a_b.json"},
        {".json.json", ".json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(export_file_name(c.name), c.file) << c.name;
    }
}

TEST(Utf8, StrictValidation) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"a\xFF"
         "b",
         false},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"cut \xE2\x82", false},
        {std::string_view("nul\0inside", 10), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(Utf8, WholeCharactersLengthLeavesOutACharacterCutShortAtTheEnd) {
    struct Case {
        std::string_view bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\xC3\xA9", 3},          // é whole
        {"a\xC3", 1},              // é cut after its lead
        {"a\xE2\x82\xAC", 4},      // € whole
        {"a\xE2\x82", 1},          // € cut after two of three
        {"a\xE2", 1},              // € cut after its lead
        {"a\xF0\x9F\x98\x80", 5},  // an emoji whole
        {"a\xF0\x9F\x98", 1},      // an emoji cut after three of four
        {"\xF0\x9F", 0},           // nothing whole at all
        {"a\x80\x80\x80\x80", 5},  // no lead: not text, left for validation
        {"a\xFF", 2},              // never a lead
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whole_characters_length(c.bytes), c.length) << c.bytes;
    }
}

TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceAndOptionallyNul) {
    EXPECT_EQ(trim_white_space(" \t\r\n x y \xC2\xA0\xE3\x80\x80"), "x y");
    EXPECT_EQ(trim_white_space(std::string_view("\0x\0", 3)), std::string_view("\0x\0", 3));
    EXPECT_EQ(trim_white_space(std::string_view("\0 x \0", 5), true), "x");
    EXPECT_EQ(trim_white_space(" \n "), "");
    EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx"),
              "\xE2\x80\x8Bx");  // zero width space is not White_Space
}

}  // namespace
}  // namespace tarvex
