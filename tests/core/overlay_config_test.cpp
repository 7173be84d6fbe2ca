/*
 * Tests read_overlay_config, which reads an OverlayConfig from the value at a JSON Pointer in a
 * parsed JsonDocument and returns either the config or a message. The read helper wraps the test
 * text as the "config" member and reads "/config", so the reader also sees the document's
 * repeated-key pointers. The cases cover the defaults, the object and positional array forms,
 * strict typing with no coercion, repeated fields and length caps on lists.
 */
#include "overlay/overlay_config.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

std::variant<OverlayConfig, std::string> read(std::string_view text) {
    // The text is put under "config" so that pointers into it start with "/config". A text that
    // does not parse comes back as its parser message prefixed with "not JSON: ".
    auto parsed = parse_json_document(std::string(R"({"config": )") + std::string(text) + "}");
    if (auto* error = std::get_if<std::string>(&parsed))
        return "not JSON: " + *error;
    // The whole document goes in, not just the value, because the parser keeps only the last of
    // repeated keys. The duplicate_keys set is what lets the reader report "duplicate field".
    return read_overlay_config(std::get<JsonDocument>(parsed), "/config");
}

// Records a non-fatal failure and returns a default config, so the remaining checks in the test
// still run.
OverlayConfig read_ok(std::string_view text) {
    auto result = read(text);
    if (auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << text << ": " << *error;
        return {};
    }
    return std::get<OverlayConfig>(result);
}

// An empty object gives defaults: disabled, no crosshair, monitor -1, center "screen", filter mode
// "blacklist" and an empty filter.
TEST(OverlayConfigReader, EmptyObjectIsTheDefault) {
    const OverlayConfig config = read_ok("{}");
    EXPECT_EQ(config, OverlayConfig{});
    EXPECT_FALSE(config.enabled);
    EXPECT_FALSE(config.has_crosshair);
    EXPECT_EQ(config.monitor, -1);
    EXPECT_EQ(config.center, "screen");
    EXPECT_EQ(config.filter_mode, "blacklist");
    EXPECT_TRUE(config.filter.empty());
    EXPECT_EQ(config.hotkeys, Hotkeys{});
}

TEST(OverlayConfigReader, ReadsEveryMemberInAnyOrderAndSkipsUnknownOnes) {
    // Members are spelled in camelCase and read into snake_case fields. The unknown "extra",
    // "appCrosshairs" and "enabled2" are skipped, even when they hold null and even inside
    // "hotkeys". The i32 and u32 extremes are accepted as they are.
    const OverlayConfig config = read_ok(R"({
        "hotkeys": {"switches": [5, 6], "toggle": 118, "moveMode": 65655, "fire": 1, "aim": 2,
                    "aimToggle": true, "arcade": 4294967295, "nextPosition": 120, "hud": [112],
                    "extra": {"anything": [null]}},
        "enabled": true, "hasCrosshair": true, "monitor": -2147483648, "center": "window",
        "offsetX": 2147483647, "offsetY": -5, "filterMode": "whitelist",
        "filter": ["game.exe", "Other.EXE"], "hideFromCapture": true, "fullscreenOnly": true,
        "hideWithCursor": true, "appCrosshairs": [{"exe": "x"}], "enabled2": null})");
    EXPECT_TRUE(config.enabled && config.has_crosshair && config.hide_from_capture &&
                config.fullscreen_only && config.hide_with_cursor);
    EXPECT_EQ(config.monitor, INT32_MIN);
    EXPECT_EQ(config.center, "window");
    EXPECT_EQ(config.offset_x, INT32_MAX);
    EXPECT_EQ(config.offset_y, -5);
    EXPECT_EQ(config.filter_mode, "whitelist");
    EXPECT_EQ(config.filter, (std::vector<std::string>{"game.exe", "Other.EXE"}));
    // Hotkeys is brace-initialised in declaration order, which these values show to be toggle,
    // moveMode, fire, aim, aimToggle, arcade, nextPosition, hud, switches.
    const Hotkeys expected{118, 65655, 1, 2, true, 4294967295u, 120, {112}, {5, 6}};
    EXPECT_EQ(config.hotkeys, expected);
}

TEST(OverlayConfigReader, ArrayFormFillsFieldsInDeclaredOrder) {
    // The array form is positional, and a short array leaves every later field at its default.
    const OverlayConfig config = read_ok("[true, true]");
    OverlayConfig expected;
    expected.enabled = expected.has_crosshair = true;
    EXPECT_EQ(config, expected);

    const OverlayConfig nested = read_ok(
        R"([false, true, 2, "window", 1, 2, "whitelist", ["a"], false, false, false, [7, 8]])");
    EXPECT_EQ(nested.monitor, 2);
    EXPECT_EQ(nested.hotkeys.toggle, 7u);
    EXPECT_EQ(nested.hotkeys.move_mode, 8u);
}

TEST(OverlayConfigReader, RejectsWhatItCannotReadWithoutCoercion) {
    // A wrong JSON type gives "invalid type" and an in-range type with an out-of-range integer
    // gives "invalid value". Floats are refused for integer fields even when whole, as 2.0 and
    // 1e2, which prints as 100.0. Null, numbers and strings are not turned into booleans. Repeated
    // known fields are refused at any depth. A too-long array reports its length, and "[1]" fails
    // on its first element's type.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"monitor": 1.5})", "invalid type: floating point `1.5`, expected i32"},
        {R"({"monitor": 1e2})", "invalid type: floating point `100.0`, expected i32"},
        {R"({"monitor": 2.0})", "invalid type: floating point `2.0`, expected i32"},
        {R"({"monitor": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"offsetX": -2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"enabled": null})", "invalid type: null, expected a boolean"},
        {R"({"enabled": 1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"enabled": "true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"center": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"filter": "game.exe"})", "invalid type: string \"game.exe\", expected a sequence"},
        {R"({"filter": ["a", null]})", "invalid type: null, expected a string"},
        {R"({"hotkeys": {"toggle": -1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"hotkeys": {"toggle": 4294967296}})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"hotkeys": {"hud": [1, 2.5]}})", "invalid type: floating point `2.5`, expected u32"},
        {R"({"hotkeys": null})", "invalid type: null, expected struct Hotkeys"},
        {R"({"enabled": true, "enabled": false})", "duplicate field `enabled`"},
        {R"({"hotkeys": {"fire": 1, "fire": 1}})", "duplicate field `fire`"},
        {"[1]", "invalid type: integer `1`, expected a boolean"},
        {R"([false, false, -1, "screen", 0, 0, "blacklist", [], false, false, false, {}, 1])",
         "invalid length 13, expected struct OverlayConfig with 12 elements"},
        {"null", "invalid type: null, expected struct OverlayConfig"},
        {"true", "invalid type: boolean `true`, expected struct OverlayConfig"},
        {R"("x")", "invalid type: string \"x\", expected struct OverlayConfig"},
    };
    for (const auto& [text, message] : cases) {
        auto result = read(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << text;
        EXPECT_EQ(std::get<std::string>(result), message) << text;
    }
}

// A JSON list of `count` copies of `element`.
std::string list_of(std::size_t count, std::string_view element) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes before every element but the first, so there is no trailing comma for the
        // parser to refuse.
        if (i)
            text += ',';
        text += element;
    }
    return text + "]";
}

// Exactly the cap is accepted, and both one past it and 100000 are refused. The message names the
// whole list's length, so the reader counts the full list before reporting. The last case is the
// filter list reached through the array form.
TEST(OverlayConfigReader, RefusesListsLongerThanTheirCaps) {
    const struct {
        const char* where;
        std::size_t limit;
        std::string_view element;
    } lists[] = {
        {R"({"filter": %})", kMaxFilterList, R"("game.exe")"},
        {R"({"hotkeys": {"hud": %}})", kMaxBindingList, "112"},
        {R"({"hotkeys": {"switches": %}})", kMaxBindingList, "65655"},
        {R"([false, false, -1, "screen", 0, 0, "whitelist", %])", kMaxFilterList, R"("a.exe")"},
    };
    for (const auto& list : lists) {
        const std::string where = list.where;
        // Puts the list in place of the '%' marker in the template.
        const auto at = [&](std::size_t count) {
            return where.substr(0, where.find('%')) + list_of(count, list.element) +
                   where.substr(where.find('%') + 1);
        };
        EXPECT_TRUE(std::holds_alternative<OverlayConfig>(read(at(list.limit)))) << where;
        for (std::size_t count : {list.limit + 1, std::size_t{100000}}) {
            const auto refused = read(at(count));
            ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << where << " " << count;
            EXPECT_EQ(std::get<std::string>(refused), "invalid length " + std::to_string(count) +
                                                          ", expected a sequence of at most " +
                                                          std::to_string(list.limit) + " elements")
                << where;
        }
    }
}

// Only repeated fields that the reader knows are errors; a repeated unknown key is skipped like
// any unknown key.
TEST(OverlayConfigReader, RepeatedUnknownKeysAreSkipped) {
    const OverlayConfig config = read_ok(R"({"other": 1, "other": 2, "enabled": true})");
    EXPECT_TRUE(config.enabled);
}

TEST(OverlayConfigReader, MissingValueIsAnError) {
    // "{}" has no member at "/config", so the pointer names nothing and the reader returns a
    // message rather than defaults.
    auto parsed = parse_json_document("{}");
    auto result = read_overlay_config(std::get<JsonDocument>(parsed), "/config");
    EXPECT_TRUE(std::holds_alternative<std::string>(result));
}

}  // namespace
}  // namespace tarvex
