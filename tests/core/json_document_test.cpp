#include "common/json_document.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

JsonDocument parse(std::string_view text) {
    auto result = parse_json_document(text);
    EXPECT_TRUE(std::holds_alternative<JsonDocument>(result)) << std::get<std::string>(result);
    return std::get<JsonDocument>(std::move(result));
}

TEST(JsonDocument, RemembersRepeatedKeysByPointerAndKeepsTheLast) {
    const JsonDocument document =
        parse(R"({"a": 1, "a": 2, "b": {"c/d": [ {"x": 1, "x": 2} ], "c/d": 3}, "e~": 1, "e~": 2})");
    EXPECT_EQ(document.value["a"], 2);
    EXPECT_EQ(document.duplicate_keys,
              (std::set<std::string>{"/a", "/b/c~1d", "/b/c~1d/0/x", "/e~0"}));
}

TEST(JsonDocument, KeepsNumberKindsAndMemberOrder) {
    const JsonDocument document = parse(R"({"z": 1, "y": -1, "x": 1.0, "w": 1e2})");
    EXPECT_TRUE(document.value["z"].is_number_unsigned());
    EXPECT_TRUE(document.value["y"].is_number_integer());
    EXPECT_TRUE(document.value["x"].is_number_float());
    EXPECT_TRUE(document.value["w"].is_number_float());
    EXPECT_EQ(document.value.dump(), R"({"z":1,"y":-1,"x":1.0,"w":100.0})");
    EXPECT_TRUE(document.duplicate_keys.empty());
}

TEST(JsonDocument, ReportsTextThatIsNotJson) {
    for (std::string_view text : {"", "{", "[1,]", "{\"a\" 1}", "nul", "1 2"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(parse_json_document(text))) << text;
    }
}

}  // namespace
}  // namespace tarvex
