/*
 * Reads typed arguments out of an invocation's JSON object. arg_value finds the raw value. The
 * typed readers first go through required, which rejects missing keys and null, and then check the
 * type themselves. On failure they throw InvalidArgument, which invalid_args_message turns into
 * the dispatcher's rejection text.
 */
#include "app/command.h"

#include <limits>

#include "overlay/overlay_config.h"

namespace tarvex {
namespace {

// Missing and null are told apart: an absent key gives "missing required key", while an explicit
// null gives "invalid type: null" with the expected type.
const Json& required(const Invocation& call, std::string_view key, std::string_view expected) {
    const Json* value = arg_value(call, key);
    if (!value) {
        throw InvalidArgument{std::string(key), "missing required key " + std::string(key)};
    }
    if (value->is_null()) {
        throw InvalidArgument{std::string(key),
                              "invalid type: null, expected " + std::string(expected)};
    }
    return *value;
}

[[noreturn]] void wrong_type(std::string_view key, const Json& value, std::string_view expected) {
    throw InvalidArgument{std::string(key), "invalid type: " + describe_json_value(value) +
                                                ", expected " + std::string(expected)};
}

}  // namespace

std::string invalid_args_message(std::string_view command, const InvalidArgument& error) {
    return "invalid args `" + error.key + "` for command `" + std::string(command) +
           "`: " + error.description;
}

const Json* arg_value(const Invocation& call, std::string_view key) {
    // Args that are absent or not an object read as if every key were missing.
    if (!call.args || !call.args->value.is_object())
        return nullptr;
    const auto found = call.args->value.find(key);
    return found == call.args->value.end() ? nullptr : &*found;
}

bool arg_bool(const Invocation& call, std::string_view key) {
    const Json& value = required(call, key, "a boolean");
    if (!value.is_boolean())
        wrong_type(key, value, "a boolean");
    return value.get<bool>();
}

std::int32_t arg_i32(const Invocation& call, std::string_view key) {
    const Json& value = required(call, key, "i32");
    constexpr auto min = std::numeric_limits<std::int32_t>::min();
    constexpr auto max = std::numeric_limits<std::int32_t>::max();
    // Unsigned and signed JSON integers are range-checked separately; a float or any non-integer
    // goes to wrong_type rather than being truncated.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(max))
            return static_cast<std::int32_t>(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= min && n <= max)
            return static_cast<std::int32_t>(n);
    } else {
        wrong_type(key, value, "i32");
    }
    // Reached only by an integer out of range. For example, 3000000000 fails n <= 2147483647 and
    // ends here as "invalid value: integer `3000000000`, expected i32".
    throw InvalidArgument{std::string(key),
                          "invalid value: integer `" + value.dump() + "`, expected i32"};
}

std::string arg_string(const Invocation& call, std::string_view key) {
    const Json& value = required(call, key, "a string");
    if (!value.is_string())
        wrong_type(key, value, "a string");
    return value.get<std::string>();
}

}  // namespace tarvex
