/*
 * Keeps the host's page-callable operations in a table keyed by name and routes every page call. A
 * name found in the table runs only when the calling window's permission group allows it. Any
 * other name falls through to the program's command dispatcher, and a name neither side accepts is
 * answered as not found. add_at_once wraps a command body that finishes before returning, so its
 * result goes straight to the responder.
 */
#include "host/host_operations.h"

#include <stdexcept>

namespace tarvex {

void HostOperations::add(std::string name, OperationGroup group, OperationBody body) {
    if (operations_.contains(name)) {
        throw std::logic_error("host operation " + backticked(name) + " is registered twice");
    }
    // The key is copied before `name` is moved into the record. Otherwise the order in which
    // emplace's arguments are evaluated could leave the key empty.
    std::string key = name;
    operations_.emplace(std::move(key), HostOperation{std::move(name), group, std::move(body)});
}

void HostOperations::add_at_once(std::string name, OperationGroup group, CommandBody body) {
    Command command{name, Route::at_once, std::move(body)};
    add(std::move(name), group,
        [command = std::move(command)](const Invocation& call, Respond respond) {
            respond(run_command(command, call));
        });
}

const HostOperation* HostOperations::find(std::string_view name) const {
    const auto found = operations_.find(name);
    return found == operations_.end() ? nullptr : &found->second;
}

std::string command_not_found_message(std::string_view name) {
    return "command " + backticked(name) + " not found";
}

std::string operation_refused_message(std::string_view name, std::string_view window_label) {
    return backticked(name) + " is not allowed in the window " + backticked(window_label);
}

void route_page_call(const HostOperations& operations, const CommandTable& commands, AppHost& host,
                     Invocation call, Respond respond) {
    if (const HostOperation* operation = operations.find(call.command)) {
        if (!permitted(call.window_label, operation->group)) {
            respond(CommandError{operation_refused_message(call.command, call.window_label)});
            return;
        }
        operation->body(call, std::move(respond));
        return;
    }
    const std::string name = call.command;
    // The responder is only consumed when the dispatcher takes the call.
    Respond kept = respond;
    if (!handle_invoke(commands, host, std::move(call), std::move(respond))) {
        kept(CommandError{command_not_found_message(name)});
    }
}

}  // namespace tarvex
