/*
 * Runs shell commands for the tests, capturing their combined output and exit code, and quotes
 * text as a single shell word.
 */
#include "shell.h"

#include <stdio.h>
#include <sys/wait.h>

namespace tarvex::e2e {

Outcome run(const std::string& command) {
    Outcome outcome;
    // Redirects stderr into the pipe so error text is captured along with the output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return outcome;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.output.append(buffer, got);
    const int status = ::pclose(pipe);
    // A command ended by a signal reports -1.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Wraps the text in single quotes and turns each quote into '\''; for example, it's becomes
// 'it'\''s'.
std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

}  // namespace tarvex::e2e
