/*
 * Linux checks and changes of process rights. holds_elevated_rights accepts root or the kept right
 * in the effective set; act_for_invoking_user, when running as root with an invoking uid given,
 * switches the process to that user, groups first, then keeps only that one right.
 */
#include "common/elevated_rights.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarvex {
namespace {

// Reading /proc/<pid>/exe of another user's program.
constexpr unsigned kKeptRight = CAP_SYS_PTRACE;

// Header version 3 pairs with two 32-bit data words; pid 0 in the header means the calling thread.
struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool read_capabilities(Capabilities& caps) {
    return ::syscall(SYS_capget, &caps.header, caps.data) == 0;
}

std::string failed(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool holds_elevated_rights() {
    if (::geteuid() == 0)
        return true;
    Capabilities caps;
    // A right's bit lives in data word number/32 at position number%32.
    return read_capabilities(caps) &&
           (caps.data[kKeptRight / 32].effective & (1u << (kKeptRight % 32))) != 0;
}

std::optional<std::string> act_for_invoking_user(const char* pkexec_uid) {
    if (::geteuid() != 0 || !pkexec_uid)
        return std::nullopt;
    const std::string_view text(pkexec_uid);
    uid_t uid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uid);
    // Rejects trailing text such as "1000x", a number too large for uid_t, and an empty value; a
    // uid of 0 means root invoked it, so nothing changes.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return "the invoking user's id is not a number: " + std::string(text);
    if (uid == 0)
        return std::nullopt;

    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return "the invoking user " + std::to_string(uid) + " is unknown";
    const gid_t gid = entry.pw_gid;

    // Groups and gid are changed while still root; after setresuid the process could no longer
    // change them.
    errno = 0;
    if (::initgroups(entry.pw_name, gid) != 0)
        return failed("taking on the invoking user's groups");
    if (::setresgid(gid, gid, gid) != 0)
        return failed("taking on the invoking user's group");
    // Keeps the permitted rights across the change of user, to narrow them below.
    if (::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0)
        return failed("keeping the rights across the change of user");
    if (::setresuid(uid, uid, uid) != 0)
        return failed("taking on the invoking user");
    ::prctl(PR_SET_KEEPCAPS, 0L, 0L, 0L, 0L);

    Capabilities caps;
    const std::uint32_t bit = 1u << (kKeptRight % 32);
    // Every other right in caps is zero, so permitted and effective shrink to this one bit and
    // inheritable is cleared.
    caps.data[kKeptRight / 32].permitted = bit;
    caps.data[kKeptRight / 32].effective = bit;
    if (::syscall(SYS_capset, &caps.header, caps.data) != 0)
        return failed("keeping the right to look into other users' programs");
    return std::nullopt;
}

}  // namespace tarvex
