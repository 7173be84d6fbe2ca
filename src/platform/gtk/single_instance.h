#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/app_host.h"

namespace tarvex::gtk {

// One running copy per user: a lock file and a Unix socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a private folder in /tmp). The first copy holds the lock and
// listens; a later start sends it its arguments and working folder and ends.
class SingleInstance {
  public:
    struct SecondStart {
        std::vector<std::string> arguments;
        std::string working_folder;
    };
    struct HandedOver {};

    // The primary copy's instance, HandedOver when another copy took the start, or why
    // neither was possible.
    static std::variant<std::unique_ptr<SingleInstance>, HandedOver, HostError> claim(
        const std::string& identifier, const std::vector<std::string>& arguments,
        const std::string& working_folder);

    SingleInstance(int lock_fd, int listen_fd) : lock_fd_(lock_fd), listen_fd_(listen_fd) {}
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Serves later starts from the GLib main loop; only the same user's are accepted.
    void serve(std::function<void(SecondStart)> on_second_start);

  private:
    void accept_one();

    int lock_fd_;
    int listen_fd_;
    unsigned watch_ = 0;
    std::function<void(SecondStart)> on_second_start_;
};

// The per-user folder for the lock and the socket, created private when missing.
std::variant<std::filesystem::path, HostError> runtime_folder();

}  // namespace tarvex::gtk
