/*
 * Starts a program for a test with pipes on its standard input and output. The environment passed
 * in is merged over the inherited one. Output is gathered in `buffered_`, which read_line and
 * read_all both drain, so text left over after a line read is returned by a later read_all. wait()
 * reaps the process and clears `pid_`, so the destructor only kills and reaps a process that has
 * not been waited for. run_to_end chains construction, read_all and a short wait.
 */
#include "updater/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace tarvex::testing {
namespace {

// Returns pointers into `texts`, ending with nullptr as posix_spawn requires. They stay valid only
// while `texts` is alive and unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 copies onto descriptors 0
    // and 1 do not carry the flag, so only those reach the child.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the `in` pipe as its standard input and writes the `out` pipe as its
    // standard output. Standard error is inherited.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);

    std::vector<std::string> args = argv;
    // The given entries replace inherited ones of the same name.
    std::vector<std::string> env = environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view inherited(*entry);
        // The name keeps its '=', so "PATH=/bin" gives "PATH=" and does not match a given
        // "PATHX=...". An inherited entry without '=' gives an empty name, which every given entry
        // starts with.
        const auto name = inherited.substr(0, inherited.find('=') + 1);
        const bool replaced = std::ranges::any_of(
            environment, [&](const std::string& given) { return given.starts_with(name); });
        if (!replaced)
            env.emplace_back(inherited);
    }
    auto arg_pointers = pointers(args);
    auto env_pointers = pointers(env);
    // posix_spawnp searches PATH for args[0] and returns an error number instead of setting errno.
    const int spawned = posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, arg_pointers.data(),
                                     env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + args[0]);
    }
}

// The kill is followed by waitpid, so the killed process is reaped and does not linger as a
// zombie.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0)
        ::close(stdin_);
    if (stdout_ >= 0)
        ::close(stdout_);
}

// Blocks until a full line arrives. At end of file or on a read error it returns nothing, and any
// partial line stays in `buffered_`.
std::optional<std::string> ChildProcess::read_line() {
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        char chunk[4096];
        const ssize_t got = ::read(stdout_, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
}

// Each poll waits only for the time left before the deadline. The loop stops at end of file, on an
// error, or at the deadline. The function returns everything buffered, including read_line
// leftovers, and empties the buffer.
std::string ChildProcess::read_all(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{.fd = stdout_, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        char chunk[4096];
        const ssize_t got = ::read(stdout_, chunk, sizeof chunk);
        if (got <= 0)
            break;
        buffered_.append(chunk, static_cast<std::size_t>(got));
    }
    return std::exchange(buffered_, {});
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // Polls without blocking every 10 ms until the deadline. Clearing `pid_` after reaping
        // stops the destructor from signalling a process that is already gone.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Reads until end of file or `limit`, then gives the process one second to exit. If it is still
// running, exit_code is empty and the ChildProcess destructor kills it.
Finished run_to_end(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, std::chrono::milliseconds limit) {
    ChildProcess child(argv, environment);
    Finished finished;
    finished.output = child.read_all(limit);
    finished.exit_code = child.wait(std::chrono::seconds(1));
    return finished;
}

}  // namespace tarvex::testing
