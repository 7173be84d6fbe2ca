#include "common/json_document.h"

#include <vector>

namespace tarvex {
namespace {

// Builds the value like nlohmann's own DOM parser and notes repeated keys.
class DocumentBuilder : public nlohmann::json_sax<Json> {
public:
    explicit DocumentBuilder(JsonDocument& document) : document_(document) {}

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

    bool key(string_t& value) override {
        Frame& frame = stack_.back();
        frame.key = value;
        if (frame.value->contains(value)) {
            document_.duplicate_keys.insert(json_pointer_child(frame.pointer, value));
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        error_ = error.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    struct Frame {
        Json* value;
        std::string pointer;
        std::string key;  // the pending key while inside an object
    };

    // Where the next value goes, and its pointer.
    std::pair<Json*, std::string> slot() {
        if (stack_.empty()) return {&document_.value, ""};
        Frame& frame = stack_.back();
        if (frame.value->is_object()) {
            return {&(*frame.value)[frame.key], json_pointer_child(frame.pointer, frame.key)};
        }
        const std::size_t index = frame.value->size();
        frame.value->push_back(nullptr);
        return {&frame.value->back(), frame.pointer + "/" + std::to_string(index)};
    }

    bool put(Json&& value) {
        *slot().first = std::move(value);
        return true;
    }

    bool open(Json&& container) {
        auto [target, pointer] = slot();
        *target = std::move(container);
        stack_.push_back({target, std::move(pointer), {}});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    JsonDocument& document_;
    std::vector<Frame> stack_;
    std::string error_;
};

}  // namespace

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

std::variant<JsonDocument, std::string> parse_json_document(std::string_view text) {
    JsonDocument document;
    DocumentBuilder builder(document);
    if (!Json::sax_parse(text, &builder)) {
        return builder.error().empty() ? std::string("invalid JSON") : builder.error();
    }
    return document;
}

}  // namespace tarvex
