/*
 * Checks run_sway_command against a local Unix socket that plays sway's part. The bytes sent must
 * form one i3-ipc command frame, and the command counts as run only on a well-formed reply in
 * which every result reports success. frame() lays out a message as the magic, a 32-bit length and
 * a 32-bit type in host byte order, then the payload; answer() builds a type-0 reply from it. Each
 * case starts a fresh StandInSway, whose thread accepts one client, reads one request, replies and
 * waits for the client to close.
 */
#include "platform/gtk/sway_ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "files/unique_fd.h"

namespace tarvex::gtk {
namespace {

// The length is taken separately rather than from payload.size(), so cases can announce a length
// the payload does not have.
std::string frame(std::string_view magic, std::uint32_t type, std::string_view payload,
                  std::uint32_t length) {
    std::string bytes(magic);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

std::string answer(std::string_view payload) {
    return frame("i3-ipc", 0, payload, static_cast<std::uint32_t>(payload.size()));
}

// A stand-in for sway's socket: takes one connection, keeps what it was sent, and
// writes back `reply` once a whole request is in (or nothing at all).
class StandInSway {
  public:
    explicit StandInSway(std::string reply) {
        // mkdtemp fills in the XXXXXX in place, so the array must be writable, and each instance
        // gets its own folder.
        char folder[] = "/tmp/tarvex-sway-XXXXXX";
        folder_ = ::mkdtemp(folder);
        path_ = (folder_ / "ipc.sock").string();
        listener_ = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0 ||
            ::listen(listener_.get(), 1) != 0)
            throw std::runtime_error("cannot listen");
        // The thread owns its own copy of reply. received_ is written only by this thread and read
        // only after join, and that join is what orders the two threads' access to it.
        server_ = std::thread([this, reply = std::move(reply)] {
            const UniqueFd peer(::accept(listener_.get(), nullptr, nullptr));
            char buffer[4096];
            // The header tells how much follows it.
            const auto whole = [&] {
                // The header is 14 bytes: 6 of magic, 4 of length and 4 of type, so the length is
                // copied from offset 6.
                std::uint32_t length = 0;
                if (received_.size() >= 14)
                    std::memcpy(&length, received_.data() + 6, sizeof length);
                return received_.size() >= 14 && received_.size() >= 14 + length;
            };
            while (!whole()) {
                const ssize_t got = ::recv(peer.get(), buffer, sizeof buffer, 0);
                // If the client closes or fails before a whole request arrives, the thread ends
                // without replying.
                if (got <= 0)
                    return;
                received_.append(buffer, static_cast<std::size_t>(got));
            }
            if (!reply.empty())
                ::send(peer.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
            // Held open until the client is done: a silent sway stays silent.
            while (::recv(peer.get(), buffer, sizeof buffer, 0) > 0) {
            }
        });
    }
    // The thread is joined first so that it no longer touches the members this destructor is about
    // to destroy.
    ~StandInSway() {
        if (server_.joinable())
            server_.join();
        std::filesystem::remove_all(folder_);
    }
    StandInSway(const StandInSway&) = delete;
    StandInSway& operator=(const StandInSway&) = delete;

    const std::string& path() const { return path_; }
    // What the client sent, once it is done with the socket.
    const std::string& request() {
        // Joining waits for the client to close its end, so received_ is complete. A second call
        // would throw, because the thread is then no longer joinable.
        server_.join();
        return received_;
    }

  private:
    std::filesystem::path folder_;
    std::string path_;
    UniqueFd listener_;
    std::string received_;
    std::thread server_;
};

// The failing cases cover a partial success, an empty result list, a non-bool success, a wrong
// magic or type, a length of 1<<30 announced with no payload following, and a valid reply cut
// short after 20 bytes.
TEST(SwayIpc, SendsTheCommandAsSwayReadsItAndTrustsOnlyAnAnswerOfSuccess) {
    const struct {
        const char* what;
        std::string reply;
        bool ran;
    } cases[] = {
        {"ran", answer(R"([{"success": true}])"), true},
        {"ran for two", answer(R"([{"success": true}, {"success": true}])"), true},
        {"matched nothing",
         answer(R"([{"success": false, "parse_error": false, "error": "No matching node."}])"),
         false},
        {"ran for one of two", answer(R"([{"success": true}, {"success": false}])"), false},
        {"no outcome", answer("[]"), false},
        {"success not a bool", answer(R"([{"success": "yes"}])"), false},
        {"not JSON", answer("success"), false},
        {"another magic", frame("i3-ipx", 0, "[]", 2), false},
        {"another type", frame("i3-ipc", 4, R"([{"success": true}])", 19), false},
        {"an answer too long to be one", frame("i3-ipc", 0, "", 1u << 30), false},
        {"cut short", answer(R"([{"success": true}])").substr(0, 20), false},
        {"silent", "", false},
    };
    for (const auto& c : cases) {
        StandInSway sway(c.reply);
        EXPECT_EQ(run_sway_command(sway.path(), "[id=4194305] focus"), c.ran) << c.what;
        // 18 is the length of the command text, so whatever the reply, the request must be exactly
        // one header plus the command, with nothing after it.
        EXPECT_EQ(sway.request(), frame("i3-ipc", 0, "[id=4194305] focus", 18)) << c.what;
    }
}

TEST(SwayIpc, NoSwayToReachRunsNothing) {
    EXPECT_FALSE(run_sway_command("/nonexistent/sway-ipc.sock", "focus"));
    EXPECT_FALSE(run_sway_command(std::string(200, 'x'), "focus"));  // too long for a socket
}

}  // namespace
}  // namespace tarvex::gtk
