/*
 * Small blocking helpers for a Unix stream socket: building its address, waiting with poll, and
 * sending or receiving whole buffers, each retrying a call a signal interrupted.
 */
#include "platform/gtk/local_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace tarvex::gtk {

std::optional<sockaddr_un> socket_address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating null, so a path that exactly fills it is refused.
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    // The extra byte copies the null.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool wait_for(int fd, short events, int timeout_ms) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    // A timeout (zero) and any error other than EINTR both give false.
    return ready > 0;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // With MSG_NOSIGNAL a closed peer gives an error instead of SIGPIPE ending the program.
        const ssize_t written = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        // A send of zero bytes counts as failure, so the loop cannot spin.
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> read_exactly(int fd, std::size_t size, int timeout_ms) {
    std::string data(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        // The limit applies to each wait, not the whole read, so a peer sending slowly may take
        // longer in all.
        if (!wait_for(fd, POLLIN, timeout_ms))
            return std::nullopt;
        const ssize_t read = ::recv(fd, data.data() + got, size - got, 0);
        if (read < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before every byte came.
        if (read <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(read);
    }
    return data;
}

}  // namespace tarvex::gtk
