/*
 * Checks the two rules of the hand-off tag: which strings count as tokens, and how
 * find_handoff_token picks one out of a window of bytes. The second table builds its windows from
 * handoff_tag and damaged_end_tag. It shows that only the last start marker decides: if the tag it
 * begins is damaged, cut short or holds an invalid token, no earlier tag is used instead.
 */
#include "handoff/handoff_tag.h"

#include <gtest/gtest.h>

#include "handoff/tag_fixture.h"

namespace tarvex {
namespace {

TEST(HandoffToken, OneTo256LettersDigitsUnderscoresOrHyphens) {
    struct Case {
        std::string token;
        bool valid;
    };
    // Traced limits: 256 characters pass and 257 fail. Any byte outside ASCII letters, digits,
    // underscore and hyphen fails, including a non-ASCII letter and an embedded NUL.
    const Case cases[] = {
        {"", false},
        {"a", true},
        {"Ab9_-z", true},
        {std::string(256, 'k'), true},
        {std::string(257, 'k'), false},
        {"has space", false},
        {"plus+", false},
        {"dot.", false},
        {"tab\t", false},
        {"é", false},
        {std::string("nul\0", 4), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_handoff_token(c.token), c.valid) << c.token;
    }
}

TEST(FindHandoffToken, TakesTheTokenOfTheLastTagOnly) {
    const std::string filler(5000, 'x');
    struct Case {
        std::string name;
        std::string window;
        std::optional<std::string> token;
    };
    // The token field ends at its first NUL and may fill all 256 bytes without one. A NUL as its
    // first byte leaves an empty token, so nothing is found.
    const Case cases[] = {
        {"at the very end", filler + handoff_tag("Tok-en_9"), "Tok-en_9"},
        {"at offset 0", handoff_tag("first") + filler, "first"},
        {"field of 256 without NUL", filler + handoff_tag(std::string(256, 'Z')),
         std::string(256, 'Z')},
        {"bytes after the first NUL ignored", handoff_tag(std::string("abc\0def+ghi", 11)), "abc"},
        {"field starting with NUL", handoff_tag(""), std::nullopt},
        {"space before the NUL", handoff_tag("ab cd"), std::nullopt},
        {"plus before the NUL", handoff_tag("ab+cd"), std::nullopt},
        {"no tag", filler, std::nullopt},
        {"empty window", "", std::nullopt},
        {"start marker less than 300 bytes from the end",
         filler + handoff_tag("ok").substr(0, kHandoffTagSize - 1), std::nullopt},
        {"end marker moved by one", filler + damaged_end_tag("ok"), std::nullopt},
        {"two intact tags: the later one counts",
         handoff_tag("early") + filler + handoff_tag("later"), "later"},
        {"damaged later tag hides an intact earlier one",
         handoff_tag("early") + filler + damaged_end_tag("later"), std::nullopt},
        {"later invalid token hides an intact earlier one",
         handoff_tag("early") + filler + handoff_tag("bad token"), std::nullopt},
        {"a lone later start marker hides an intact tag",
         handoff_tag("early") + filler + std::string(kHandoffBeginMarker), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_handoff_token(c.window), c.token) << c.name;
    }
}

}  // namespace
}  // namespace tarvex
