/*
 * Measures and reads the messages a page posts, using two small script functions that are
 * evaluated once per engine context and kept on it. measure runs in the engine, so a message's
 * shape and size are known before any of its strings is converted. PostedCall then holds a
 * reference to the message. read_on converts the parts to UTF-8, each whole for a call of at most
 * kReadUnits code units, otherwise one bounded slice per script call until the deadline passes.
 * part_ and offset_ carry the position from one read_on to the next, and every append counts bytes
 * against the bound.
 */
#include "platform/gtk/posted_call.h"

#include <iterator>

namespace tarvex::gtk {
namespace {

// A function of the context the messages arrive in, made once and kept with it.
JSCValue* context_function(JSCContext* context, const char* key, const char* source) {
    // The function is stored as object data on the context under `key`, which holds the only
    // reference and drops it with the context, so each context evaluates the source once.
    if (auto* kept = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(context), key)))
        return kept;
    JSCValue* made = jsc_context_evaluate(context, source, -1);
    // A failed evaluation leaves an exception on the context; it is cleared so later calls there
    // start clean, and nullptr makes the caller give up.
    if (!made || !jsc_value_is_function(made)) {
        if (made)
            g_object_unref(made);
        jsc_context_clear_exception(context);
        return nullptr;
    }
    g_object_set_data_full(G_OBJECT(context), key, made, g_object_unref);
    return made;
}

// Measured in script, since the engine's strings are read from outside only by
// converting them whole: a call's code units, or for a piece of one [units, before,
// after, the name's units]; -1 for anything else.
constexpr const char* kMeasure = R"JS((message, longestName) => {
  if (!Array.isArray(message) || (message.length !== 5 && (message.length < 2 || message.length > 3)))
    return -1;
  const [name, args, text] = message;
  if (typeof name !== "string" || name.length > longestName || typeof args !== "string") return -1;
  const units = name.length + args.length;
  if (message.length === 5) {
    const [, , , before, after] = message;
    if ((text !== null && typeof text !== "string") || !Number.isSafeInteger(before) ||
        !Number.isSafeInteger(after) || before < 0 || after < 0)
      return -1;
    return [units + (text === null ? 0 : text.length), before, after, name.length];
  }
  if (message.length === 3 && typeof text !== "string") return -1;
  return message.length === 3 ? units + text.length : units;
})JS";

// What one read takes of a part from `start`: at most `most` code units (and at least
// one character), never ending between the two halves of a character beyond the Basic
// Multilingual Plane; where it ends, and the part's length.
constexpr const char* kReadPiece = R"JS((message, part, start, most) => {
  const text = message[part];
  let end = Math.min(text.length, start + Math.max(most, 2));
  if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) end -= 1;
  return [text.substring(start, end), end, text.length];
})JS";

// A missing or non-number item reads as -1, so a malformed answer fails the caller's range checks
// instead of passing as a position.
double number_at(JSCValue* array, unsigned index) {
    JSCValue* item = jsc_value_object_get_property_at_index(array, index);
    const double number = item && jsc_value_is_number(item) ? jsc_value_to_double(item) : -1;
    if (item)
        g_object_unref(item);
    return number;
}

}  // namespace

// The script answers a plain number of code units for a call, or [units, before, after, name
// units] for a piece; a negative number, a thrown exception or any other value gives nullopt.
std::optional<PostedCall::Measure> PostedCall::measure(JSCValue* message) {
    JSCContext* context = jsc_value_get_context(message);
    JSCValue* measure = context_function(context, "tarvex-measure-call", kMeasure);
    if (!measure)
        return std::nullopt;
    JSCValue* measured = jsc_value_function_call(measure, JSC_TYPE_VALUE, message, G_TYPE_UINT,
                                                 guint(kLongestName), G_TYPE_NONE);
    // Cleared whether or not the script threw, so no exception outlives this call.
    jsc_context_clear_exception(context);
    std::optional<Measure> found;
    if (measured && jsc_value_is_number(measured) && jsc_value_to_double(measured) >= 0) {
        found = Measure{static_cast<std::size_t>(jsc_value_to_double(measured)), std::nullopt};
    } else if (measured && jsc_value_is_array(measured)) {
        found = Measure{static_cast<std::size_t>(number_at(measured, 0)),
                        Piece{static_cast<std::size_t>(number_at(measured, 1)),
                              static_cast<std::size_t>(number_at(measured, 2)),
                              static_cast<std::size_t>(number_at(measured, 3))}};
    }
    if (measured)
        g_object_unref(measured);
    return found;
}

// `whole_` is fixed here from the measured size: at most kReadUnits code units and every part is
// converted in a single read.
PostedCall::PostedCall(JSCValue* message, std::size_t units, std::size_t byte_bound)
    : message_(JSC_VALUE(g_object_ref(message))),
      byte_bound_(byte_bound),
      whole_(units <= kReadUnits) {
    // A call without text has none; a piece of one, null.
    JSCValue* third = jsc_value_object_get_property_at_index(message_, 2);
    // Only a string third element engages `text`; a piece's null or a two-part call leaves it
    // empty, and read_on then stops after the arguments.
    if (third && jsc_value_is_string(third))
        text.emplace();
    if (third)
        g_object_unref(third);
}

PostedCall::~PostedCall() {
    g_object_unref(message_);
}

// `bytes_` counts every converted byte, kept or not, so once the bound is passed every later
// append fails. The bytes are released in every case; null means the part was not a string.
bool PostedCall::append(GBytes* bytes, std::string& part) {
    if (!bytes)
        return false;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    bytes_ += size;
    if (bytes_ <= byte_bound_)
        part.append(data ? data : "", size);
    g_bytes_unref(bytes);
    return bytes_ <= byte_bound_;
}

PostedCall::Progress PostedCall::read_on(std::chrono::steady_clock::time_point until) {
    // A null third entry ends both loops after two parts.
    std::string* const parts[] = {&name, &args_text, text ? &*text : nullptr};
    if (whole_) {
        // A small call is read at once, each part whole.
        for (; part_ < std::size(parts) && parts[part_]; ++part_) {
            JSCValue* item = jsc_value_object_get_property_at_index(message_, part_);
            GBytes* bytes =
                item && jsc_value_is_string(item) ? jsc_value_to_string_as_bytes(item) : nullptr;
            if (item)
                g_object_unref(item);
            if (!append(bytes, *parts[part_]))
                return Progress::too_large;
        }
        return Progress::read;
    }
    JSCContext* context = jsc_value_get_context(message_);
    JSCValue* piece_of = context_function(context, "tarvex-read-piece", kReadPiece);
    if (!piece_of)
        return Progress::too_large;
    while (true) {
        if (part_ == std::size(parts) || !parts[part_])
            return Progress::read;
        // The deadline is checked before each slice, so a read started after `until` converts
        // nothing and returns reading.
        if (std::chrono::steady_clock::now() >= until)
            return Progress::reading;
        JSCValue* piece = jsc_value_function_call(piece_of, JSC_TYPE_VALUE, message_, G_TYPE_UINT,
                                                  guint(part_), G_TYPE_DOUBLE, double(offset_),
                                                  G_TYPE_DOUBLE, double(kReadUnits), G_TYPE_NONE);
        jsc_context_clear_exception(context);
        if (!piece || !jsc_value_is_array(piece)) {
            if (piece)
                g_object_unref(piece);
            return Progress::too_large;
        }
        const double end = number_at(piece, 1);
        const double length = number_at(piece, 2);
        JSCValue* piece_text = jsc_value_object_get_property_at_index(piece, 0);
        GBytes* bytes = piece_text && jsc_value_is_string(piece_text)
                            ? jsc_value_to_string_as_bytes(piece_text)
                            : nullptr;
        if (piece_text)
            g_object_unref(piece_text);
        g_object_unref(piece);
        // An end that goes back or passes the length, including a -1 from number_at, is taken as a
        // message not to read further.
        if (end < double(offset_) || length < end) {
            if (bytes)
                g_bytes_unref(bytes);
            return Progress::too_large;
        }
        if (!append(bytes, *parts[part_]))
            return Progress::too_large;
        // For a 150,000-unit part, ends are 65,536, 131,072, then 150,000, which moves to the next
        // part at offset 0; a high surrogate at 65,535 makes the first end 65,535.
        offset_ = static_cast<std::size_t>(end);
        if (end >= length) {
            ++part_;
            offset_ = 0;
        }
    }
}

}  // namespace tarvex::gtk
