#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/command.h"
#include "app/dispatcher.h"
#include "host/permissions.h"

namespace tarvex {

// A host operation answers through `respond`, at once or later, exactly once.
using OperationBody = std::function<void(const Invocation&, Respond)>;

struct HostOperation {
    std::string name;
    OperationGroup group;
    OperationBody body;
};

// The host's own page-callable operations, each in its permission group. Names start
// with "host." so they never meet a program command.
class HostOperations {
  public:
    // Throws std::logic_error for a name that is already taken.
    void add(std::string name, OperationGroup group, OperationBody body);
    // For operations that answer before returning.
    void add_at_once(std::string name, OperationGroup group, CommandBody body);
    const HostOperation* find(std::string_view name) const;

  private:
    std::map<std::string, HostOperation, std::less<>> operations_;
};

std::string command_not_found_message(std::string_view name);
std::string operation_refused_message(std::string_view name, std::string_view window_label);

// Everything a page invokes goes through here: a host operation runs only when a set
// naming the calling window grants its group (otherwise it is refused and nothing
// runs); any other name goes to the program's dispatcher; a name neither knows is
// rejected as not found.
void route_page_call(const HostOperations& operations, const CommandTable& commands, AppHost& host,
                     Invocation call, Respond respond);

}  // namespace tarvex
