/*
 * Replaces the running process with a program file and passes it the arguments this process
 * started with, read from /proc/self/cmdline. Before exec, it flushes the stdio buffers and marks
 * inherited descriptors close-on-exec. If exec fails, it reports the reason on standard error and
 * exits.
 */
#include "updater/restart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvex {
namespace {

// Marks every descriptor above standard error close-on-exec, so the new program does
// not inherit locks, sockets or pipes of this one.
void close_descriptors_on_exec() {
    DIR* fds = ::opendir("/proc/self/fd");
    // Without a readable /proc/self/fd, the descriptors are left as they are.
    if (!fds)
        return;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips ".", "..", any name that is not a whole number, the standard streams, and the
        // listing's own descriptor, which closedir closes.
        if (*end != '\0' || end == entry->d_name || fd <= 2 || fd == own)
            continue;
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0)
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(fds);
}

}  // namespace

std::vector<std::string> original_arguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // cmdline holds each argument followed by a NUL; an unreadable file gives empty text and no
    // arguments.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        // A last argument without a closing NUL still counts.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}

void restart_program(const std::filesystem::path& executable) {
    std::vector<std::string> arguments = original_arguments();
    // When no arguments could be read, the program path is passed as argument zero.
    if (arguments.empty())
        arguments.push_back(executable.string());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Flushes every open output stream, because exec discards buffers that have not been written.
    std::fflush(nullptr);
    close_descriptors_on_exec();
    ::execv(executable.c_str(), argv.data());
    std::fprintf(stderr, "restarting %s failed: %s\n", executable.c_str(), std::strerror(errno));
    // _Exit skips the destructors and atexit handlers of a process that was meant to be replaced
    // already.
    std::_Exit(0);
}

}  // namespace tarvex
