#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvex::testing {

// A process a test started, with pipes on its standard input and output. The destructor
// ends it (SIGKILL) if it still runs.
class ChildProcess {
  public:
    // `environment` entries ("NAME=value") are added to this process's environment.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // One line of standard output without its line end; nothing at its end.
    std::optional<std::string> read_line();
    // Standard output up to its end, or what came within the limit.
    std::string read_all(std::chrono::milliseconds limit);
    // The exit code, or nothing when it did not end in time or died by a signal.
    std::optional<int> wait(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::string buffered_;
};

// Runs a program to its end; its exit code and standard output.
struct Finished {
    std::optional<int> exit_code;
    std::string output;
};
Finished run_to_end(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tarvex::testing
