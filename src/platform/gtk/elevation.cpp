#include "platform/gtk/elevation.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/running_executable.h"
#include "common/xdg_folder.h"

extern char** environ;

namespace tarvex::gtk {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string process_name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool ended(pid_t pid) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    return done == pid || done < 0;
}

}  // namespace

std::variant<std::filesystem::path, HostError> own_program_path() {
    std::error_code error;
    auto path = running_executable(error);
    if (error)
        return error.message();
    return path;
}

std::vector<std::string> pkexec_command(const std::filesystem::path& program,
                                        const std::string& argument,
                                        const EnvironmentLookup& environment,
                                        const std::vector<std::string>& passed_on, pid_t own_pid) {
    std::vector<std::string> command = {"pkexec", "/usr/bin/env"};
    auto pass = [&](const std::string& name, const std::string& value) {
        if (!value.empty())
            command.push_back(name + "=" + value);
    };
    const std::string home = environment("HOME").value_or("");
    pass("HOME", home);
    for (const auto& [name, below_home] :
         {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_DATA_HOME", ".local/share"},
          std::pair{"XDG_CACHE_HOME", ".cache"}}) {
        // As the XDG rules say: a relative value counts as not set.
        std::filesystem::path folder(environment(name).value_or(""));
        if (!folder.is_absolute())
            folder = std::filesystem::path(home) / below_home;
        if (folder.is_absolute())
            pass(name, folder.string());
    }
    for (const char* name : {"XDG_RUNTIME_DIR", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
        pass(name, environment(name).value_or(""));
    }
    std::string authority = environment("XAUTHORITY").value_or("");
    if (authority.empty() && !home.empty()) {
        const auto usual = std::filesystem::path(home) / ".Xauthority";
        std::error_code ignored;
        if (std::filesystem::exists(usual, ignored))
            authority = usual.string();
    }
    pass("XAUTHORITY", authority);
    command.insert(command.end(), passed_on.begin(), passed_on.end());
    const bool taken_for_assignment = program.string().find('=') != std::string::npos;
    command.push_back(taken_for_assignment ? "/proc/" + std::to_string(own_pid) + "/exe"
                                           : program.string());
    command.push_back(argument);
    return command;
}

ElevatedStart start_with_pkexec(const std::vector<std::string>& command,
                                const InstanceHandover& handover) {
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // posix_spawn returns once the child has exec'd pkexec (or failed to).
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return ElevatedStart::not_started;
    }
    // pkexec replaces itself with the program once the prompt was accepted; it exits
    // when it was declined or failed.
    while (process_name(pid) == "pkexec") {
        if (ended(pid))
            return ElevatedStart::not_started;
        std::this_thread::sleep_for(kPollInterval);
    }
    // The copy runs: it waits for the single instance, and this copy ends only once it
    // has it. A copy that ends before (it could not open the display, say) leaves this
    // one running.
    handover.step_aside();
    while (!handover.taken()) {
        if (ended(pid)) {
            handover.take_back();
            return ElevatedStart::not_started;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return ElevatedStart::started;
}

}  // namespace tarvex::gtk
