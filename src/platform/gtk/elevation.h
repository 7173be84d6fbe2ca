#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app_host.h"

namespace tarvex::gtk {

// The running program's own file (/proc/self/exe).
std::variant<std::filesystem::path, HostError> own_program_path();

// Reads an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The command that starts `program argument` as root through pkexec. pkexec clears the
// environment, so the invoking user's folders, display and session bus are handed on
// explicitly through env: the copy then reads the user's library and settings, shares
// the user's single instance and can open the display. The XDG folders are passed
// resolved, so both copies use the same ones; the X authority file is named even where
// XAUTHORITY is not set. `passed_on` ("NAME=value" entries) follow them. `own_pid` stands
// in for a program path env would take for an assignment (one holding '=').
std::vector<std::string> pkexec_command(const std::filesystem::path& program,
                                        const std::string& argument,
                                        const EnvironmentLookup& environment,
                                        const std::vector<std::string>& passed_on, pid_t own_pid);

// What the running copy does with its single instance while an elevated copy starts.
struct InstanceHandover {
    std::function<void()> step_aside;  // let the new copy take it
    std::function<bool()> taken;       // whether another copy holds it now
    std::function<void()> take_back;   // the new copy failed: be the one copy again
};

// Starts the command; returns once the elevated copy has taken over the single instance
// (started), or pkexec or the copy ended before that: declined, failed, not installed
// (not_started, and this copy is the single instance again).
ElevatedStart start_with_pkexec(const std::vector<std::string>& command,
                                const InstanceHandover& handover);

}  // namespace tarvex::gtk
