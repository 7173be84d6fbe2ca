/*
 * Parses JSON text through nlohmann's SAX interface so that object keys seen twice can be recorded
 * while the value is built. DocumentBuilder places scalars through put, opens containers through
 * open, which pushes a frame, and closes them by popping it. Every put and open counts against
 * max_values, and open also refuses nesting past kJsonMaxDepth; such a refusal, like a syntax
 * error, stops the parse with a text returned in place of the document.
 */
#include "common/json_document.h"

#include <vector>

namespace tarvex {
namespace {

// Builds the value like nlohmann's own DOM parser and notes repeated keys.
class DocumentBuilder : public nlohmann::json_sax<Json> {
  public:
    DocumentBuilder(JsonDocument& document, std::size_t max_values)
        : document_(document), max_values_(max_values), values_left_(max_values) {}

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool value) override { return put(Json(value)); }
    bool number_integer(number_integer_t value) override { return put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
    bool string(string_t& value) override { return put(Json(std::move(value))); }
    bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // The key stays pending in the innermost frame until its value arrives; if the object already
    // holds it, its pointer is recorded and slot overwrites the old entry, so {"a":1,"a":2}
    // records "/a" and keeps {"a":2}.
    bool key(string_t& value) override {
        Frame& frame = stack_.back();
        frame.key = value;
        if (frame.value->contains(value)) {
            document_.duplicate_keys.insert(json_pointer_child(pointer_of_open_container(), value));
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        error_ = error.what();
        return false;
    }

    const std::string& error() const { return error_; }

  private:
    struct Frame {
        Json* value;
        std::string key;  // the pending key while inside an object
    };

    // Where the next value goes.
    Json* slot() {
        if (stack_.empty())
            return &document_.value;
        Frame& frame = stack_.back();
        if (frame.value->is_object())
            return &(*frame.value)[frame.key];
        // An array gets a null element first, and the value is written into it. Only the innermost
        // container ever grows, so the Json pointers held by outer frames stay valid.
        frame.value->push_back(nullptr);
        return &frame.value->back();
    }

    // The pointer of the innermost open container, spelled out only for a repeated key:
    // building it for every level would cost the square of the depth.
    std::string pointer_of_open_container() const {
        std::string pointer;
        // Each frame but the innermost names the step to its child: an object by its pending key,
        // an array by its last index, since the child was appended last. For [{"x":{"k":1,"k":2}}]
        // this gives "/0/x".
        for (std::size_t level = 0; level + 1 < stack_.size(); ++level) {
            const Frame& frame = stack_[level];
            if (frame.value->is_object()) {
                pointer = json_pointer_child(pointer, frame.key);
            } else {
                pointer += "/" + std::to_string(frame.value->size() - 1);
            }
        }
        return pointer;
    }

    // Counts one more value; false, with the reason, past the bound.
    bool count() {
        // Each value costs one before it is placed, so with max_values 2 the text [1,2] is refused
        // at its second number.
        if (values_left_ == 0) {
            error_ = "the JSON text holds more than " + std::to_string(max_values_) + " values";
            return false;
        }
        --values_left_;
        return true;
    }

    bool put(Json&& value) {
        if (!count())
            return false;
        *slot() = std::move(value);
        return true;
    }

    bool open(Json&& container) {
        if (!count())
            return false;
        // stack_.size() counts the open containers, so with 512 open the 513th is refused.
        if (stack_.size() >= kJsonMaxDepth) {
            error_ = "the JSON text nests deeper than " + std::to_string(kJsonMaxDepth) + " levels";
            return false;
        }
        Json* target = slot();
        *target = std::move(container);
        stack_.push_back({target, {}});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    JsonDocument& document_;
    std::size_t max_values_;
    std::size_t values_left_;
    std::vector<Frame> stack_;
    std::string error_;
};

}  // namespace

// Each character is escaped on its own: the key "a/b~c" under "/x" becomes "/x/a~1b~0c".
std::string json_pointer_child(const std::string& parent, std::string_view key) {
    std::string pointer = parent;
    pointer += '/';
    for (char c : key) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
    return pointer;
}

std::variant<JsonDocument, std::string> parse_json_document(std::string_view text,
                                                            std::size_t max_values) {
    JsonDocument document;
    DocumentBuilder builder(document, max_values);
    // A failure for which the builder left no text is reported as "invalid JSON".
    if (!Json::sax_parse(text, &builder)) {
        return builder.error().empty() ? std::string("invalid JSON") : builder.error();
    }
    return document;
}

}  // namespace tarvex
