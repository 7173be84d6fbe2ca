#pragma once

#include <sys/un.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvex::gtk {

// The address of a Unix socket at `path`; nothing when the path is too long for one.
std::optional<sockaddr_un> socket_address(const std::string& path);

// Waits for `events` on `fd`; false when the time ran out or the wait failed.
bool wait_for(int fd, short events, int timeout_ms);

// Sends all of `data`; false when the peer is gone or the socket failed.
bool write_all(int fd, std::string_view data);

// Reads exactly `size` bytes, each read within the time limit; nothing when the peer
// ended before, took too long or the socket failed.
std::optional<std::string> read_exactly(int fd, std::size_t size, int timeout_ms);

}  // namespace tarvex::gtk
