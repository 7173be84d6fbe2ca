#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/app_host.h"

namespace tarvex::gtk {

// One running copy per user: a lock file and a Unix socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, or a private folder in the user's cache folder). The first copy
// holds the lock and listens; a later start sends it its arguments and working folder
// and ends.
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

    // Serves later starts from the GLib main loop, never blocking it; only the same
    // user's are accepted.
    void serve(std::function<void(SecondStart)> on_second_start);

    // How long a later start may take to send its whole message, and how many may be
    // sending at once.
    static constexpr unsigned kReadDeadlineMs = 5000;
    static constexpr std::size_t kMaxPendingStarts = 8;

  private:
    // A later start whose message is still arriving.
    struct Peer {
        SingleInstance* owner;
        int fd;
        std::string message;
        unsigned readable = 0;  // its sources on the main loop
        unsigned deadline = 0;
    };
    void accept_one();
    // Reads what has arrived; false once the peer is done with and dropped.
    bool read_from(Peer& peer);
    void drop(Peer& peer);

    int lock_fd_;
    int listen_fd_;
    unsigned watch_ = 0;
    std::function<void(SecondStart)> on_second_start_;
    std::list<Peer> peers_;
};

// The per-user folder for the lock and the socket, created private when missing.
std::variant<std::filesystem::path, HostError> runtime_folder();

}  // namespace tarvex::gtk
