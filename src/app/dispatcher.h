#pragma once

#include <functional>

#include "app/command.h"
#include "app/command_table.h"
#include "platform/app_host.h"

namespace tarvex {

// Answers one call; may be called from a worker thread for task commands.
using Respond = std::function<void(CommandResult)>;

// The dispatcher the host calls for every name that is not one of its own operations.
// Returns whether the name is in the table. A handled call is answered exactly once:
// before returning for commands that run at once, from a worker (host.run_task) for
// task commands, whose arguments are read inside the task too. An unhandled call is
// not answered; the host rejects it with its command-not-found error.
bool handle_invoke(const CommandTable& table, AppHost& host, Invocation call, Respond respond);

// Runs a command's body, turning an argument error into the invalid-arguments answer
// naming the key and the command.
CommandResult run_command(const Command& command, const Invocation& call);

}  // namespace tarvex
