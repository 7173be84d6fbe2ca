#pragma once

#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace tarvex {

using Json = nlohmann::ordered_json;

// A parsed JSON text that remembers which object keys occurred more than once.
// Ordinary JSON readers keep only the last of two equal keys; typed readers need to
// reject a duplicated field instead, so the places are kept as JSON pointers
// ("/config/hotkeys/fire"). The value holds the last occurrence.
struct JsonDocument {
    Json value;
    std::set<std::string> duplicate_keys;

    bool has_duplicate(const std::string& pointer) const {
        return duplicate_keys.contains(pointer);
    }
};

// Arrays and objects nested deeper than this are refused: no message of the pages or
// of the update service comes near it, and unbounded nesting only costs time and memory.
inline constexpr std::size_t kJsonMaxDepth = 512;

// The document, or the parser's description of why the text is not JSON (or nests
// deeper than kJsonMaxDepth, or holds more than `max_values` values: each number, string,
// literal, array and object counts one, so a short text cannot unfold into a document
// many times its size).
std::variant<JsonDocument, std::string> parse_json_document(
    std::string_view text, std::size_t max_values = std::numeric_limits<std::size_t>::max());

// Appends one reference token to a JSON pointer, escaping '~' and '/'.
std::string json_pointer_child(const std::string& parent, std::string_view key);

}  // namespace tarvex
