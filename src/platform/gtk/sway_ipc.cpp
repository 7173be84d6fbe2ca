/*
 * Sends one command to sway over its Unix socket and reads back the one reply. The request is
 * framed by `message`, and the reply's 14-byte header is checked for the magic, the same type and
 * a bounded length before its payload is read. The payload must be a non-empty JSON list whose
 * every entry reports success.
 */
#include "platform/gtk/sway_ipc.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstring>

#include "common/json_document.h"
#include "files/unique_fd.h"
#include "platform/gtk/local_socket.h"

namespace tarvex::gtk {
namespace {

// Every message, either way: the magic, the payload's length and the message's type,
// both in the host's byte order, then the payload.
constexpr std::string_view kMagic = "i3-ipc";
// Six bytes of magic plus two 32-bit fields, 14 bytes in all.
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);
constexpr std::uint32_t kRunCommand = 0;
// A command's answer is a short list of outcomes; sway answers at once.
constexpr std::uint32_t kMaxAnswer = 64 * 1024;
constexpr int kTimeoutMs = 500;

// For type 0 and the payload "exit" this gives 18 bytes: the magic, the length 4, the type 0, then
// the four payload bytes. The length is cast to 32 bits.
std::string message(std::uint32_t type, std::string_view payload) {
    std::string bytes(kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

}  // namespace

bool run_sway_command(const std::string& socket_path, std::string_view command) {
    const auto address = socket_address(socket_path);
    if (!address)
        return false;
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        !write_all(fd.get(), message(kRunCommand, command)))
        return false;
    // The same timeout is passed to both reads, for the header here and for the payload below.
    const std::optional<std::string> header = read_exactly(fd.get(), kHeaderSize, kTimeoutMs);
    if (!header || !header->starts_with(kMagic))
        return false;
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::memcpy(&length, header->data() + kMagic.size(), sizeof length);
    std::memcpy(&type, header->data() + kMagic.size() + sizeof length, sizeof type);
    // A reply of another type, or a length above 64 KiB, is refused before any payload is read, so
    // a garbled header never sizes the second read.
    if (type != kRunCommand || length > kMaxAnswer)
        return false;
    const std::optional<std::string> payload = read_exactly(fd.get(), length, kTimeoutMs);
    if (!payload)
        return false;
    // Parsed without exceptions: malformed text yields a discarded value, which is not an array
    // and so gives false.
    const nlohmann::json outcomes = nlohmann::json::parse(*payload, nullptr, false);
    if (!outcomes.is_array() || outcomes.empty())
        return false;
    // Each entry must be an object whose success member is true. For example
    // [{"success":true},{"success":false}] fails as a whole, as does a bare true.
    for (const nlohmann::json& outcome : outcomes) {
        const auto success = outcome.is_object() ? outcome.find("success") : outcome.end();
        if (success == outcome.end() || *success != true)
            return false;
    }
    return true;
}

}  // namespace tarvex::gtk
