#pragma once

#include <chrono>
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
    // neither was possible. A copy that takes over from a running one (an elevated
    // relaunch) waits up to `wait_for_lock` for it to step aside before it hands over.
    static std::variant<std::unique_ptr<SingleInstance>, HandedOver, HostError> claim(
        const std::string& identifier, const std::vector<std::string>& arguments,
        const std::string& working_folder,
        std::chrono::milliseconds wait_for_lock = std::chrono::milliseconds(0));

    SingleInstance(int lock_fd, int listen_fd, std::string base)
        : lock_fd_(lock_fd), listen_fd_(listen_fd), base_(std::move(base)) {}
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

    // While an elevated copy takes this one's place: lets go of the lock, tells whether
    // another copy holds it now, and takes it back (with a fresh socket) when the new
    // copy failed.
    void step_aside();
    bool taken_by_another() const;
    void take_back();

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
    void watch_listener();
    // Reads what has arrived; false once the peer is done with and dropped.
    bool read_from(Peer& peer);
    void drop(Peer& peer);

    int lock_fd_;
    int listen_fd_;
    std::string base_;  // the lock and the socket are this path + ".lock" and ".sock"
    unsigned watch_ = 0;
    std::function<void(SecondStart)> on_second_start_;
    std::list<Peer> peers_;
};

// The per-user folder for the lock and the socket, created private when missing.
std::variant<std::filesystem::path, HostError> runtime_folder();

}  // namespace tarvex::gtk
