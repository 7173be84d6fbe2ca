/*
 * Looks each call up in the table and answers it, on the calling thread for at_once commands or
 * inside host.run_task for the rest; run_command turns any exception from a body into a
 * CommandError.
 */
#include "app/dispatcher.h"

#include <exception>

namespace tarvex {

CommandResult run_command(const Command& command, const Invocation& call) {
    try {
        return command.body(call);
    } catch (const InvalidArgument& error) {
        return CommandError{invalid_args_message(command.name, error)};
    } catch (const std::exception& error) {
        // A body that fails unexpectedly still answers its call once.
        return CommandError{backticked(command.name) + " failed: " + error.what()};
    }
}

bool handle_invoke(const CommandTable& table, AppHost& host, Invocation call, Respond respond) {
    const Command* command = table.find(call.command);
    if (!command)
        return false;
    if (command->route == Route::at_once) {
        respond(run_command(*command, call));
        return true;
    }
    // The call and respond are moved into the task, but command is a pointer into the table, so
    // the table must outlive every pending task.
    host.run_task([command, call = std::move(call), respond = std::move(respond)] {
        respond(run_command(*command, call));
    });
    return true;
}

}  // namespace tarvex
