/*
 * Tests parse_json_document, which turns text into either a JsonDocument or an error message. A
 * JsonDocument holds the parsed value plus the set of JSON Pointers where a key was repeated. The
 * parser keeps the last of repeated keys and escapes "/" as "~1" and "~" as "~0" in those
 * pointers. It keeps number kinds and member order, and refuses malformed text, nesting past
 * kJsonMaxDepth and more values than a given bound. The parse helper turns any error into a test
 * failure.
 */
#include "common/json_document.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

JsonDocument parse(std::string_view text) {
    auto result = parse_json_document(text);
    // gtest evaluates the streamed message only when the check fails, so std::get<std::string>
    // runs only when the result really holds an error.
    EXPECT_TRUE(std::holds_alternative<JsonDocument>(result)) << std::get<std::string>(result);
    // If the result is an error, std::get throws std::bad_variant_access, which ends the test
    // instead of returning garbage.
    return std::get<JsonDocument>(std::move(result));
}

TEST(JsonDocument, RemembersRepeatedKeysByPointerAndKeepsTheLast) {
    // Each repeated key is named once by its pointer, whatever its nesting: "c/d" is repeated
    // inside "b", and "x" is repeated inside the object at index 0 of that array.
    const JsonDocument document = parse(
        R"({"a": 1, "a": 2, "b": {"c/d": [ {"x": 1, "x": 2} ], "c/d": 3}, "e~": 1, "e~": 2})");
    // Of repeated keys the last value wins, so "a" ends as 2 rather than 1.
    EXPECT_EQ(document.value["a"], 2);
    EXPECT_EQ(document.duplicate_keys,
              (std::set<std::string>{"/a", "/b/c~1d", "/b/c~1d/0/x", "/e~0"}));
}

TEST(JsonDocument, KeepsNumberKindsAndMemberOrder) {
    const JsonDocument document = parse(R"({"z": 1, "y": -1, "x": 1.0, "w": 1e2})");
    // A non-negative integer stays unsigned and a negative one stays signed. A decimal point or an
    // exponent makes the number a float, even when its value is whole.
    EXPECT_TRUE(document.value["z"].is_number_unsigned());
    EXPECT_TRUE(document.value["y"].is_number_integer());
    EXPECT_TRUE(document.value["x"].is_number_float());
    EXPECT_TRUE(document.value["w"].is_number_float());
    // Members dump in the order they were written rather than sorted, and 1e2 comes back as 100.0
    // because it was stored as a float.
    EXPECT_EQ(document.value.dump(), R"({"z":1,"y":-1,"x":1.0,"w":100.0})");
    EXPECT_TRUE(document.duplicate_keys.empty());
}

TEST(JsonDocument, ReportsTextThatIsNotJson) {
    // In turn: no text, an unclosed object, a trailing comma, a missing colon, a cut-off literal,
    // and two top-level values.
    for (std::string_view text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_json_document(text))) << text;
    }
}

// Returns depth copies of open, then inner, then depth copies of close; for example nested(2, "[",
// "1", "]") is "[[1]]".
std::string nested(std::size_t depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i)
        text += close;
    return text;
}

// The inner "{}" is a level of its own, so objects at kJsonMaxDepth plus it make one level too
// many, while kJsonMaxDepth - 1 of them fit. Very deep and unclosed texts still get the depth
// message rather than a syntax error, so depth is refused as soon as it is reached.
TEST(JsonDocument, RefusesNestingDeeperThanTheLimit) {
    const std::string refused =
        "the JSON text nests deeper than " + std::to_string(kJsonMaxDepth) + " levels";
    const struct {
        const char* what;
        std::size_t depth;
        std::string_view open, inner, close;
        bool accepted;
    } cases[] = {
        {"arrays at the limit", kJsonMaxDepth, "[", "1", "]", true},
        {"arrays one past", kJsonMaxDepth + 1, "[", "1", "]", false},
        {"objects at the limit", kJsonMaxDepth, "{\"a\":", "{}", "}", false},
        {"objects below the limit", kJsonMaxDepth - 1, "{\"a\":", "{}", "}", true},
        {"a 120 KB message", 60000, "[", "", "]", false},
        {"a 1 MB manifest", 500000, "{\"a\":", "0", "}", false},
        {"unclosed", 100000, "[", "", "", false},
    };
    for (const auto& c : cases) {
        const auto result = parse_json_document(nested(c.depth, c.open, c.inner, c.close));
        if (c.accepted) {
            EXPECT_TRUE(std::holds_alternative<JsonDocument>(result)) << c.what;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
            EXPECT_EQ(std::get<std::string>(result), refused) << c.what;
        }
    }
}

// Every value counts, containers and keys' values alike, wherever it lies.
TEST(JsonDocument, RefusesMoreValuesThanTheBound) {
    // Every array, object and member value counts once, but keys do not. "[0,0,0]" is 4 values,
    // and [{"a":0},{"a":0}] is 1 + 2 + 2 = 5.
    const struct {
        const char* what;
        std::string_view text;
        std::size_t bound;
        bool accepted;
    } cases[] = {
        {"a flat array at the bound", "[0,0,0]", 4, true},
        {"a flat array one past", "[0,0,0,0]", 4, false},
        {"objects and members", R"([{"a":0},{"a":0}])", 5, true},
        {"objects and members one past", R"([{"a":0},{"a":0}])", 4, false},
        {"a string is one value however long", R"(["a long text, but one value"])", 2, true},
        {"a bare number", "7", 1, true},
    };
    for (const auto& c : cases) {
        // The second argument is the value bound; the single-argument calls elsewhere use the
        // default bound.
        const auto result = parse_json_document(c.text, c.bound);
        if (c.accepted) {
            EXPECT_TRUE(std::holds_alternative<JsonDocument>(result)) << c.what;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.what;
            EXPECT_EQ(std::get<std::string>(result),
                      "the JSON text holds more than " + std::to_string(c.bound) + " values")
                << c.what;
        }
    }
}

TEST(JsonDocument, NamesARepeatedKeyDeepInsideArraysAndObjects) {
    const std::string inner = R"({"k": 1, "k": 2})";
    // Each level is an object whose "a/b" array holds 0 at index 0 and the next level at index 1.
    // So 200 levels add 400 nesting levels around the inner object, and the parse must accept that
    // depth.
    const std::string text = nested(200, R"({"a/b": [0, )", inner, "]}");
    const JsonDocument document = parse(text);
    std::string pointer;
    for (int i = 0; i < 200; ++i)
        pointer += "/a~1b/1";
    // The pointer runs "/a~1b/1" once per level, then "/k", with "/" in the key escaped as "~1".
    EXPECT_EQ(document.duplicate_keys, std::set<std::string>{pointer + "/k"});
}

}  // namespace
}  // namespace tarvex
