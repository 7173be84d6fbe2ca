/*
 * Serves HTTP on a loopback port chosen by the kernel, from one background thread that handles one
 * connection at a time. For each connection it reads up to the blank line that ends the head,
 * records the request line and head under a mutex, then answers and closes. Targets registered
 * with redirect() get a redirect answer; requests for /api/silent are kept open unanswered until
 * destruction. The destructor stops the loop by shutting the listening socket down, which makes
 * accept fail.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::testing {

// A local HTTP/1.1 server on 127.0.0.1 that answers every request with 200 and the
// request line as its body ("GET /api/ping HTTP/1.1"), and records the request lines.
// A request for "/api/silent" gets no answer at all, standing in for a hung server; a
// target given to `redirect` is answered with that redirect.
class TinyHttpServer {
  public:
    TinyHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0, so bind takes a free ephemeral port; getsockname then reads back which
        // one, for port().
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, once the listener is ready and port_ is set, so the server is accepting
        // before the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyHttpServer() {
        // The flag is set before the shutdown, so a loop woken by the failing accept cannot go
        // round again.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Silent sockets are closed only after the thread has finished, so nothing else touches
        // silent_ by then.
        thread_.join();
        for (int fd : silent_)
            ::close(fd);
    }
    TinyHttpServer(const TinyHttpServer&) = delete;
    TinyHttpServer& operator=(const TinyHttpServer&) = delete;

    int port() const { return port_; }
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Each request's head: the request line and the header lines, without the body.
    std::vector<std::string> heads() {
        std::lock_guard lock(mutex_);
        return heads_;
    }
    // Answers requests for `target` (path and query) with `status` and this Location.
    void redirect(const std::string& target, int status, const std::string& location) {
        std::lock_guard lock(mutex_);
        redirects_[target] = {status, location};
    }

  private:
    void serve() {
        while (!stopping_) {
            // Fails once the destructor shuts the listener down, which ends the thread.
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            std::string received;
            char buffer[4096];
            // Reads only until the head's terminating blank line; any body is never read. If the
            // peer closes first, whatever arrived is used as the head.
            while (received.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                received.append(buffer, static_cast<std::size_t>(got));
            }
            // Without a CRLF, find returns npos and the whole received text counts as the request
            // line.
            const std::string line = received.substr(0, received.find("\r\n"));
            std::optional<std::pair<int, std::string>> redirect;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(line);
                heads_.push_back(received.substr(0, received.find("\r\n\r\n")));
                // For "GET /a?b HTTP/1.1", the first space is at 3, so the target starts at 4; the
                // last space is at 8, giving a length of 4 and the target "/a?b".
                const auto target_start = line.find(' ') + 1;
                const auto target = line.substr(target_start, line.rfind(' ') - target_start);
                if (const auto found = redirects_.find(target); found != redirects_.end())
                    redirect = found->second;
            }
            // Checked after the request is recorded and any redirect looked up, so a silent
            // request still appears in requests() and takes precedence over a redirect. The socket
            // stays open with no reply.
            if (line.find(" /api/silent ") != std::string::npos) {
                silent_.push_back(client);
                continue;
            }
            // The 200 body is the request line itself, and Content-Length matches its byte count.
            // Every answer carries Connection: close, because the socket is closed right after.
            const std::string answer =
                redirect ? "HTTP/1.1 " + std::to_string(redirect->first) +
                               " Moved\r\nLocation: " + redirect->second +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                         : "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(line.size()) + "\r\nConnection: close\r\n\r\n" + line;
            // The write result is ignored; a client that has gone away only loses its answer.
            [[maybe_unused]] const ssize_t sent = ::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> heads_;
    std::map<std::string, std::pair<int, std::string>> redirects_;
    std::vector<int> silent_;
};

}  // namespace tarvex::testing
