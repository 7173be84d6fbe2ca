/*
 * Reads an OverlayConfig from a parsed JSON document and turns the first problem found into a text
 * instead of a value. Each record type has a static table of Field entries, each pairing a JSON
 * key with a lambda that reads the value into one member. read_record walks a table in object or
 * array form, and the "hotkeys" entry recurses into the Hotkeys table. The readers throw
 * ReadError, and read_overlay_config is the one place that catches it. A JSON pointer is built
 * alongside each value so that repeated keys can be looked up in the document.
 */
#include "overlay/overlay_config.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace tarvex {
namespace {

// A failure while reading; carries the description for the caller.
struct ReadError {
    std::string message;
};

// Builds texts such as "invalid type: integer `1`, expected a boolean" when read_bool is given 1.
std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

// There is no coercion: 0, 1 and "true" are all refused.
bool read_bool(const Json& value) {
    if (!value.is_boolean())
        throw ReadError{invalid_type(value, "a boolean")};
    return value.get<bool>();
}

// Integers only: a fraction or an exponent makes the value a float, which is refused.
std::int64_t read_integer(const Json& value, std::int64_t min, std::int64_t max,
                          std::string_view expected) {
    // Each caller here passes a min of 0 or below, and an unsigned value is never negative, so
    // only the upper bound is checked in this branch.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        // The comparison is done in uint64 so that a huge n is never converted to int64 first. For
        // example, 3000000000 read as i32 fails with "invalid value: integer `3000000000`,
        // expected i32".
        if (n > static_cast<std::uint64_t>(max)) {
            throw ReadError{"invalid value: integer `" + std::to_string(n) + "`, expected " +
                            std::string(expected)};
        }
        return static_cast<std::int64_t>(n);
    }
    // Negative numbers land here. For example, -1 read by read_code is below min 0 and gives
    // "invalid value: integer `-1`, expected u32".
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < min || n > max) {
            throw ReadError{"invalid value: integer `" + std::to_string(n) + "`, expected " +
                            std::string(expected)};
        }
        return n;
    }
    // Floats such as 1.0 or 1.5 fall through to here, along with every non-number, for example
    // "invalid type: floating point `1.5`, expected i32".
    throw ReadError{invalid_type(value, expected)};
}

std::int32_t read_i32(const Json& value) {
    // The cast cannot truncate, because read_integer has already bounded the value to the int32
    // range.
    return static_cast<std::int32_t>(read_integer(value, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max(), "i32"));
}

// The range [0, UINT32_MAX] fits in int64, so the bounds pass to read_integer unchanged.
HotkeyCode read_code(const Json& value) {
    return static_cast<HotkeyCode>(
        read_integer(value, 0, std::numeric_limits<std::uint32_t>::max(), "u32"));
}

std::string read_string(const Json& value) {
    if (!value.is_string())
        throw ReadError{invalid_type(value, "a string")};
    return value.get<std::string>();
}

template <class T, class ReadElement>
std::vector<T> read_list(const Json& value, std::size_t limit, ReadElement read_element) {
    // An empty array yields an empty vector, and the first element that fails aborts the whole
    // list.
    if (!value.is_array())
        throw ReadError{invalid_type(value, "a sequence")};
    // The length is checked before any element is read. For example, 1025 hotkeys give "invalid
    // length 1025, expected a sequence of at most 1024 elements".
    if (value.size() > limit) {
        throw ReadError{"invalid length " + std::to_string(value.size()) +
                        ", expected a sequence of at most " + std::to_string(limit) + " elements"};
    }
    std::vector<T> list;
    list.reserve(value.size());
    for (const Json& element : value)
        list.push_back(read_element(element));
    return list;
}

// One field of a record: its JSON key and how to read a value into the record.
template <class Record>
struct Field {
    std::string_view key;
    // The reader also receives the document and the value's own pointer, so a nested record can
    // check duplicates under its own path.
    std::function<void(Record&, const JsonDocument&, const Json&, const std::string&)> read;
};

// Reads a record in object or array form. Unknown keys are skipped, a known key given
// twice is an error, absent fields keep their defaults.
template <class Record>
Record read_record(const JsonDocument& document, const Json& value, const std::string& pointer,
                   std::string_view name, const std::vector<Field<Record>>& fields) {
    // The record is default-constructed, so every field not found in the JSON keeps its default.
    Record record;
    if (value.is_object()) {
        // The loop walks the table rather than the object, so unknown keys are never visited and
        // fields are read in table order, whatever their order in the JSON.
        for (const Field<Record>& field : fields) {
            const auto found = value.find(field.key);
            if (found == value.end())
                continue;
            const std::string child = json_pointer_child(pointer, field.key);
            // A parsed object holds one value per key, so a repeated key can only be learned from
            // the document's own record, looked up by this child pointer.
            if (document.has_duplicate(child)) {
                throw ReadError{"duplicate field `" + std::string(field.key) + "`"};
            }
            field.read(record, document, *found, child);
        }
        return record;
    }
    if (value.is_array()) {
        // In array form, element i goes to fields[i], and a shorter array leaves the later fields
        // at their defaults. For example, a 10-element Hotkeys array fails with "invalid length
        // 10, expected struct Hotkeys with 9 elements".
        if (value.size() > fields.size()) {
            throw ReadError{"invalid length " + std::to_string(value.size()) +
                            ", expected struct " + std::string(name) + " with " +
                            std::to_string(fields.size()) + " elements"};
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Positions cannot repeat, so no duplicate check is needed. With pointer "/cfg",
            // element 11 of OverlayConfig is hotkeys at "/cfg/11".
            fields[i].read(record, document, value[i], pointer + "/" + std::to_string(i));
        }
        return record;
    }
    // Scalars and null end here, for example "invalid type: null, expected struct OverlayConfig".
    throw ReadError{invalid_type(value, "struct " + std::string(name))};
}

// The field this builds ignores the document and the pointer, so it suits only leaf values that
// hold no nested record.
template <class Record, class Member, class Reader>
Field<Record> simple(std::string_view key, Member Record::*member, Reader reader) {
    return {key, [member, reader](Record& record, const JsonDocument&, const Json& value,
                                  const std::string&) { record.*member = reader(value); }};
}

const std::vector<Field<Hotkeys>>& hotkeys_fields() {
    // The table is built once, on the first call. Its order sets the array-form positions, so
    // reordering entries changes which element fills which member.
    static const std::vector<Field<Hotkeys>> fields = {
        simple("toggle", &Hotkeys::toggle, read_code),
        simple("moveMode", &Hotkeys::move_mode, read_code),
        simple("fire", &Hotkeys::fire, read_code),
        simple("aim", &Hotkeys::aim, read_code),
        simple("aimToggle", &Hotkeys::aim_toggle, read_bool),
        simple("arcade", &Hotkeys::arcade, read_code),
        simple("nextPosition", &Hotkeys::next_position, read_code),
        simple("hud", &Hotkeys::hud,
               [](const Json& v) { return read_list<HotkeyCode>(v, kMaxBindingList, read_code); }),
        simple("switches", &Hotkeys::switches,
               [](const Json& v) { return read_list<HotkeyCode>(v, kMaxBindingList, read_code); }),
    };
    return fields;
}

const std::vector<Field<OverlayConfig>>& config_fields() {
    // Same scheme as the Hotkeys table; "hotkeys" is written out by hand because it needs the
    // document and the pointer.
    static const std::vector<Field<OverlayConfig>> fields = {
        simple("enabled", &OverlayConfig::enabled, read_bool),
        simple("hasCrosshair", &OverlayConfig::has_crosshair, read_bool),
        simple("monitor", &OverlayConfig::monitor, read_i32),
        simple("center", &OverlayConfig::center, read_string),
        simple("offsetX", &OverlayConfig::offset_x, read_i32),
        simple("offsetY", &OverlayConfig::offset_y, read_i32),
        simple("filterMode", &OverlayConfig::filter_mode, read_string),
        simple(
            "filter", &OverlayConfig::filter,
            [](const Json& v) { return read_list<std::string>(v, kMaxFilterList, read_string); }),
        simple("hideFromCapture", &OverlayConfig::hide_from_capture, read_bool),
        simple("fullscreenOnly", &OverlayConfig::fullscreen_only, read_bool),
        simple("hideWithCursor", &OverlayConfig::hide_with_cursor, read_bool),
        {"hotkeys",
         [](OverlayConfig& config, const JsonDocument& document, const Json& value,
            const std::string& pointer) {
             // Passing its own pointer makes nested duplicate checks use paths such as
             // "<pointer>/hotkeys/fire".
             config.hotkeys = read_record(document, value, pointer, "Hotkeys", hotkeys_fields());
         }},
    };
    return fields;
}

}  // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            // dump() quotes and escapes the string, so texts read like string "abc".
            return "string " + value.dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::variant<OverlayConfig, std::string> read_overlay_config(const JsonDocument& document,
                                                             const std::string& pointer) {
    const Json* value = nullptr;
    try {
        // at() throws when the pointer is malformed or leads nowhere, and both cases become
        // "missing value".
        value = &document.value.at(Json::json_pointer(pointer));
    } catch (const Json::exception&) {
        return std::string("missing value");
    }
    try {
        return read_record(document, *value, pointer, "OverlayConfig", config_fields());
    } catch (const ReadError& error) {
        return error.message;
    }
}

}  // namespace tarvex
