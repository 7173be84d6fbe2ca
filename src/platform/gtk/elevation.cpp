#include "platform/gtk/elevation.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "common/running_executable.h"

extern char** environ;

namespace tarvex::gtk {
namespace {

std::string process_name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::variant<std::filesystem::path, HostError> own_program_path() {
    std::error_code error;
    auto path = running_executable(error);
    if (error)
        return error.message();
    return path;
}

ElevatedStart start_with_pkexec(const std::filesystem::path& program, const std::string& argument) {
    std::vector<std::string> args = {"pkexec"};
    // env would take a program path holding '=' for one more assignment.
    if (program.string().find('=') == std::string::npos) {
        args.push_back("/usr/bin/env");
        for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
            if (const char* value = std::getenv(name); value && *value) {
                args.push_back(std::string(name) + "=" + value);
            }
        }
    }
    args.push_back(program.string());
    args.push_back(argument);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // posix_spawn returns once the child has exec'd pkexec (or failed to).
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "pkexec", nullptr, nullptr, argv.data(), environ) != 0) {
        return ElevatedStart::not_started;
    }
    // pkexec replaces itself with the program once the prompt was accepted; it exits
    // when it was declined or failed.
    while (true) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            return ElevatedStart::not_started;
        const std::string name = process_name(pid);
        if (!name.empty() && name != "pkexec")
            return ElevatedStart::started;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace tarvex::gtk
