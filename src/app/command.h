#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/json_document.h"

namespace tarvex {

// A failed command's answer: the short user-facing sentence the page shows unchanged.
struct CommandError {
    std::string message;
};

// What a command answers: a JSON value or an error string.
using CommandResult = std::variant<Json, CommandError>;

// One call from a page. The window label comes from the channel the call arrived on,
// never from the payload.
struct Invocation {
    std::string command;
    std::shared_ptr<const JsonDocument> args;  // a JSON object
    std::string window_label;
    // A long text the page handed over beside the arguments, as it is (no JSON to write
    // out and read back); null when it gave none. Only commands that say so read it.
    std::shared_ptr<const std::string> text = nullptr;
};

// Where a command runs: inside the dispatcher call on the event-loop thread, or as a
// task on the worker pool.
enum class Route { at_once, task };

using CommandBody = std::function<CommandResult(const Invocation&)>;

struct Command {
    std::string name;
    Route route;
    CommandBody body;
};

// Thrown by the argument readers; the dispatcher turns it into the host's
// invalid-arguments rejection naming the key and the command.
struct InvalidArgument {
    std::string key;
    std::string description;
};

// The invalid-arguments rejection text.
std::string invalid_args_message(std::string_view command, const InvalidArgument& error);

// Argument readers: a missing key, null or a value of another type throws
// InvalidArgument. No value is coerced.
bool arg_bool(const Invocation& call, std::string_view key);
std::int32_t arg_i32(const Invocation& call, std::string_view key);
std::string arg_string(const Invocation& call, std::string_view key);

// The JSON value of an argument, or null when absent.
const Json* arg_value(const Invocation& call, std::string_view key);

}  // namespace tarvex
