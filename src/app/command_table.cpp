/*
 * Holds one slot per catalogue entry, each filled at construction with a body that answers "not
 * available yet". define replaces a slot's body once, and find returns a slot's command, stub or
 * real, by name.
 */
#include "app/command_table.h"

#include <stdexcept>

namespace tarvex {

std::string backticked(std::string_view name) {
    // Built by appending: GCC 12 warns wrongly about "`" + std::string at -O3.
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '`';
    quoted += name;
    quoted += '`';
    return quoted;
}

std::string unavailable_message(std::string_view command) {
    return backticked(command) + " is not available in this version of Tarvex yet.";
}

CommandTable::CommandTable() {
    // Every catalogued name can be found from the start, and until defined its body answers with
    // unavailable_message's sentence.
    for (const CommandEntry& entry : kCommandCatalog) {
        std::string name(entry.name);
        CommandBody unavailable = [name](const Invocation&) -> CommandResult {
            return CommandError{unavailable_message(name)};
        };
        slots_.emplace(name, Slot{Command{name, entry.route, std::move(unavailable)}});
    }
}

// Only catalogued names can be defined, each once; the catalogue's route stays, since only the
// body is replaced.
void CommandTable::define(std::string_view name, CommandBody body) {
    const auto found = slots_.find(name);
    if (found == slots_.end()) {
        throw std::logic_error(backticked(name) + " is not in the command catalogue");
    }
    if (found->second.defined) {
        throw std::logic_error(backticked(name) + " is registered twice");
    }
    found->second.command.body = std::move(body);
    found->second.defined = true;
}

void CommandTable::define(Command command) {
    const Command* known = find(command.name);
    // A Command's own route must match the catalogue's, because define by name keeps the catalogue
    // route and would drop this one unseen.
    if (known && known->route != command.route) {
        throw std::logic_error(backticked(command.name) +
                               " is routed differently in the catalogue");
    }
    define(command.name, std::move(command.body));
}

const Command* CommandTable::find(std::string_view name) const {
    const auto found = slots_.find(name);
    return found == slots_.end() ? nullptr : &found->second.command;
}

}  // namespace tarvex
