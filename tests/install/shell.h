#pragma once

#include <filesystem>
#include <string>

namespace tarvex::e2e {

struct Outcome {
    int code = -1;
    std::string output;  // standard output and error together
};

// Runs a command line through the shell and waits for it.
Outcome run(const std::string& command);

// `text` as one word of a shell command line, whatever it holds.
std::string shell_word(const std::string& text);

inline std::string quoted(const std::filesystem::path& path) {
    return shell_word(path.string());
}

}  // namespace tarvex::e2e
