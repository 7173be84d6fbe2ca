#include "platform/gtk/single_instance.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/private_folder.h"
#include "common/xdg_folder.h"
#include "config/app_config.h"
#include "platform/gtk/local_socket.h"

namespace tarvex::gtk {
namespace {

constexpr std::string_view kGreeting = "TARVEX1";
constexpr std::size_t kMaxMessage = 64 * 1024;
constexpr int kAnswerTimeoutMs = 5000;

std::string error_text(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// A folder that only this user can enter; refuses links and foreign or open folders.
bool private_folder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Reads until the peer closes its side, within a time and size limit.
std::optional<std::string> read_all(int fd, int timeout_ms) {
    std::string data;
    char buffer[4096];
    while (true) {
        if (!wait_for(fd, POLLIN, timeout_ms))
            return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return data;
        data.append(buffer, static_cast<std::size_t>(got));
        if (data.size() > kMaxMessage)
            return std::nullopt;
    }
}

// The greeting, the working folder and the arguments, separated by NUL bytes.
std::optional<SingleInstance::SecondStart> parse_second_start(const std::string& message) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = message.find('\0', start);
        parts.push_back(message.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() < 2 || parts[0] != kGreeting)
        return std::nullopt;
    return SingleInstance::SecondStart{{parts.begin() + 2, parts.end()}, parts[1]};
}

std::variant<SingleInstance::HandedOver, HostError> hand_over(
    const std::string& socket_path, const std::vector<std::string>& arguments,
    const std::string& working_folder) {
    const auto address = socket_address(socket_path);
    if (!address)
        return HostError("the runtime folder's path is too long");
    std::string message(kGreeting);
    message += '\0';
    message += working_folder;
    for (const std::string& argument : arguments) {
        message += '\0';
        message += argument;
    }
    // The running copy may hold the lock a moment before it listens.
    for (int attempt = 0; attempt < 50; ++attempt) {
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0)
            return error_text("socket", errno);
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) ==
            0) {
            if (!write_all(fd.get(), message) || ::shutdown(fd.get(), SHUT_WR) != 0)
                break;
            const auto answer = read_all(fd.get(), kAnswerTimeoutMs);
            if (answer && *answer == "ok\n")
                return SingleInstance::HandedOver{};
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return HostError("another copy of Tarvex is running but did not answer");
}

// Listens on a fresh socket at `socket_path`: one left by a copy that ended is stale.
std::variant<int, HostError> listen_at(const std::string& socket_path) {
    ::unlink(socket_path.c_str());
    const auto address = socket_address(socket_path);
    if (!address)
        return HostError("the runtime folder's path is too long");
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.get() < 0)
        return error_text("socket", errno);
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0 ||
        ::listen(listener.get(), 8) != 0) {
        return error_text("listening for later starts", errno);
    }
    return listener.release();
}

bool lock_now(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

std::variant<std::filesystem::path, HostError> runtime_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && private_folder(runtime))
        return std::filesystem::path(runtime);
    // Not a shared folder such as /tmp, where another user could take the name first:
    // one in this user's own cache folder.
    const std::filesystem::path fallback =
        xdg_folder("XDG_CACHE_HOME", ".cache") / kAppIdentifier / "instance";
    if (!ensure_private_folder(fallback))
        return HostError(error_text("creating " + fallback.string(), errno));
    if (!private_folder(fallback))
        return HostError(fallback.string() + " is not a private folder");
    return fallback;
}

std::variant<std::unique_ptr<SingleInstance>, SingleInstance::HandedOver, HostError>
SingleInstance::claim(const std::string& identifier, const std::vector<std::string>& arguments,
                      const std::string& working_folder, std::chrono::milliseconds wait_for_lock) {
    auto folder = runtime_folder();
    if (auto* error = std::get_if<HostError>(&folder))
        return HostError(*error);
    const std::string base = (std::get<std::filesystem::path>(folder) / identifier).string();
    const std::string socket_path = base + ".sock";

    Fd lock(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return error_text("opening the instance lock", errno);
    const auto give_up = std::chrono::steady_clock::now() + wait_for_lock;
    bool locked = lock_now(lock.get());
    while (!locked && errno == EWOULDBLOCK && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        locked = lock_now(lock.get());
    }
    if (!locked) {
        if (errno != EWOULDBLOCK)
            return error_text("locking the instance lock", errno);
        auto handed = hand_over(socket_path, arguments, working_folder);
        if (auto* error = std::get_if<HostError>(&handed))
            return *error;
        return HandedOver{};
    }

    auto listener = listen_at(socket_path);
    if (auto* error = std::get_if<HostError>(&listener))
        return *error;
    return std::make_unique<SingleInstance>(lock.release(), std::get<int>(listener), base);
}

SingleInstance::~SingleInstance() {
    if (watch_)
        g_source_remove(watch_);
    while (!peers_.empty())
        drop(peers_.front());
    ::close(listen_fd_);
    ::close(lock_fd_);
}

void SingleInstance::serve(std::function<void(SecondStart)> on_second_start) {
    on_second_start_ = std::move(on_second_start);
    watch_listener();
}

void SingleInstance::watch_listener() {
    watch_ = g_unix_fd_add(
        listen_fd_, G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<SingleInstance*>(self)->accept_one();
            return G_SOURCE_CONTINUE;
        },
        this);
}

// A later start is read without blocking as its bytes come, within one deadline for
// the whole message, so a slow or silent client costs the main loop nothing.
void SingleInstance::accept_one() {
    Fd peer(::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (peer.get() < 0)
        return;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        credentials.uid != ::getuid() || peers_.size() >= kMaxPendingStarts) {
        return;
    }
    // The list keeps each peer in place until it is dropped with both its sources.
    Peer& pending = peers_.emplace_back(Peer{this, peer.release(), {}, 0, 0});
    pending.readable = g_unix_fd_add(
        pending.fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer data) -> gboolean {
            auto* peer = static_cast<Peer*>(data);
            return peer->owner->read_from(*peer) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        &pending);
    pending.deadline = g_timeout_add(
        kReadDeadlineMs,
        [](gpointer data) -> gboolean {
            // A main loop held up for the whole while may find the message complete.
            auto* peer = static_cast<Peer*>(data);
            if (peer->owner->read_from(*peer))
                peer->owner->drop(*peer);
            return G_SOURCE_REMOVE;
        },
        &pending);
}

bool SingleInstance::read_from(Peer& peer) {
    char buffer[4096];
    while (true) {
        const ssize_t got = ::recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;  // more to come
        if (got <= 0)
            break;
        peer.message.append(buffer, static_cast<std::size_t>(got));
        if (peer.message.size() > kMaxMessage) {
            drop(peer);
            return false;
        }
    }
    // The client has said all it will say.
    std::optional<SecondStart> start = parse_second_start(peer.message);
    if (start) {
        ::send(peer.fd, "ok\n", 3, MSG_DONTWAIT | MSG_NOSIGNAL);
        // The later start ends when the connection closes: after the callback has acted
        // (brought the main window forward), as the user expects of it.
        if (on_second_start_)
            on_second_start_(std::move(*start));
    }
    drop(peer);
    return false;
}

void SingleInstance::drop(Peer& peer) {
    // Either source may be the one running now; removing it from its own callback is fine.
    if (peer.readable)
        g_source_remove(peer.readable);
    if (peer.deadline)
        g_source_remove(peer.deadline);
    ::close(peer.fd);
    peers_.remove_if([&](const Peer& each) { return &each == &peer; });
}

void SingleInstance::step_aside() {
    ::flock(lock_fd_, LOCK_UN);
}

bool SingleInstance::taken_by_another() const {
    Fd probe(::open((base_ + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (probe.get() < 0 || lock_now(probe.get()))
        return false;
    return errno == EWOULDBLOCK;
}

void SingleInstance::take_back() {
    // Another start may have come in meanwhile; then that copy is the one.
    if (!lock_now(lock_fd_))
        return;
    auto listener = listen_at(base_ + ".sock");
    if (!std::holds_alternative<int>(listener))
        return;
    if (watch_)
        g_source_remove(watch_);
    watch_ = 0;
    ::close(listen_fd_);
    listen_fd_ = std::get<int>(listener);
    if (on_second_start_)
        watch_listener();
}

}  // namespace tarvex::gtk
