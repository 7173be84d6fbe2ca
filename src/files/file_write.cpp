/*
 * Writes files by filling a temporary file in the target's own folder and renaming it over the
 * target, so the name always leads to either the old contents or the new ones whole.
 * create_temp_beside makes the temporary file: unnamed through O_TMPFILE when /proc lets it be
 * named later, or else under a random name. write_new_file_at fills, syncs and names it, then
 * renames it into place, removing it on any failure. Temporary names carry a 16-digit hexadecimal
 * suffix that temporary_suffix reads back, and is_left_temporary_file uses it to tell a kill's
 * leftovers, whose suffix is their inode number, from other files. Appends and syncs also work
 * through a folder descriptor and check what the name now leads to.
 */
#include "files/file_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <variant>

#include "common/system_error_text.h"
#include "files/unique_fd.h"

namespace tarvex {
namespace {

// The name layout shared by temp_name and temporary_suffix; the two must agree.
constexpr std::size_t kSuffixDigits = 16;
constexpr std::string_view kTempEnding = ".tmp";

// "." + the target's name + "." + 16 hexadecimal digits + ".tmp".
std::string temp_name(const std::string& target, std::uint64_t suffix) {
    // Room for the 16 digits and snprintf's terminating NUL; for example target "notes.txt" and
    // suffix 0x1f give ".notes.txt.000000000000001f.tmp".
    char digits[kSuffixDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(suffix));
    return "." + target + "." + digits + std::string(kTempEnding);
}

std::uint64_t random_suffix() {
    std::uint64_t value = 0;
    // A failed or short read of the kernel's random source falls back to the process id mixed with
    // a stack address; the O_EXCL retries below still settle any clash.
    if (::getrandom(&value, sizeof value, 0) != sizeof value)
        value = static_cast<std::uint64_t>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(&value);
    return value;
}

// The temporary file a write fills. Where the file system allows, it has no name while it
// is written (a kill meanwhile leaves nothing behind), and gets one only once whole: its
// inode number as the suffix, so that a name left by a kill between then and the rename
// tells that file from any other that looks alike.
struct TempFile {
    UniqueFd fd;
    std::string name;  // empty while unnamed
};

std::variant<TempFile, std::string> create_temp_beside(int folder, const std::string& target,
                                                       mode_t mode) {
    // The unnamed file is named through its descriptor's entry in /proc.
    static const bool can_name = ::access("/proc/self/fd", X_OK) == 0;
    // Checked once per process: the static is set on the first call.
    if (can_name) {
        // O_TMPFILE creates a file in the folder with no directory entry; when the file system
        // refuses it, the loop below takes over.
        UniqueFd unnamed(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (unnamed)
            return TempFile{std::move(unnamed), {}};
    }
    // A file system without unnamed files: a random name, which the start's clean-up
    // cannot tell from a user's and so leaves alone.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto name = temp_name(target, random_suffix());
        // O_EXCL with O_NOFOLLOW opens only a name that did not exist, so neither an existing file
        // nor a link put there is written; EEXIST tries another random name, up to 100 times.
        UniqueFd fd(::openat(folder, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd)
            return TempFile{std::move(fd), std::move(name)};
        // Any other error, such as a read-only folder, ends the attempts at once.
        if (errno != EEXIST)
            return system_error_text(errno);
    }
    return system_error_text(EEXIST);
}

// Gives the unnamed file its name beside the target; false when the system would not.
bool name_temp(int folder, const std::string& target, TempFile& temp, ino_t inode) {
    // The descriptor's /proc entry is a link to the unnamed file; linkat with AT_SYMLINK_FOLLOW
    // gives that file itself a name in the folder, and on failure leaves errno for the caller's
    // fail.
    const std::string own = "/proc/self/fd/" + std::to_string(temp.fd.get());
    // The inode number as suffix is what is_left_temporary_file checks a leftover against.
    std::string name = temp_name(target, static_cast<std::uint64_t>(inode));
    if (::linkat(AT_FDCWD, own.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return false;
    temp.name = std::move(name);
    return true;
}

// The suffix of a temporary file's name, when `name` is one: "." + a target's name (not
// empty) + "." + 16 lower-case hexadecimal digits + ".tmp".
std::optional<std::uint64_t> temporary_suffix(std::string_view name) {
    // At least 23 bytes: the leading dot, one character of a target name, a dot, 16 digits and
    // ".tmp".
    if (name.size() < 3 + kSuffixDigits + kTempEnding.size() || !name.starts_with('.') ||
        !name.ends_with(kTempEnding)) {
        return std::nullopt;
    }
    name.remove_suffix(kTempEnding.size());
    const std::string_view suffix = name.substr(name.size() - kSuffixDigits);
    // The digits must follow a dot and be lower-case, as temp_name's %016llx writes them; 16
    // hexadecimal digits always fit the 64-bit result.
    if (name[name.size() - kSuffixDigits - 1] != '.' ||
        suffix.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::strtoull(std::string(suffix).c_str(), nullptr, 16);
}

}  // namespace

bool is_temporary_file_name(std::string_view name) {
    return temporary_suffix(name).has_value();
}

bool is_left_temporary_file(int folder, std::string_view name) {
    const std::optional<std::uint64_t> suffix = temporary_suffix(name);
    struct stat info {};
    // Every condition must hold: a regular file (a link is looked at, not followed) with exactly
    // one name, owned by the effective user, whose suffix equals its inode number. A file from the
    // random-name fallback matches only by chance, so it is left alone.
    return suffix &&
           ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid() &&
           static_cast<std::uint64_t>(info.st_ino) == *suffix;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried; a write of zero bytes counts as failure, since it would
        // otherwise loop forever.
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

std::optional<std::string> replace_file_contents(const std::filesystem::path& target,
                                                 std::string_view bytes, FileAccess access) {
    // An embedded NUL would cut the path short at the system call, naming another file.
    if (target.native().find('\0') != std::string::npos)
        return system_error_text(EINVAL);
    // A path ending in a separator, such as "out/", has no entry name to replace.
    if (!target.has_filename())
        return system_error_text(EISDIR);
    const auto parent = target.parent_path();
    // O_PATH opens the folder only as an anchor for the *at calls; links on the way are followed
    // here, and an empty parent means the current folder.
    const UniqueFd folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return system_error_text(errno);
    return replace_file_contents_at(folder.get(), target.filename().string(), bytes, access);
}

std::optional<std::string> replace_file_contents_at(int folder, const std::string& name,
                                                    std::string_view bytes, FileAccess access) {
    auto written = write_new_file_at(folder, name, bytes, access);
    if (auto* error = std::get_if<std::string>(&written))
        return std::move(*error);
    return std::nullopt;
}

std::variant<FileIdentity, std::string> write_new_file_at(int folder, const std::string& name,
                                                          std::string_view bytes,
                                                          FileAccess access) {
    std::optional<mode_t> keep_mode;
    struct stat existing {};
    // Only a user's file keeps its mode, and only when the entry itself is a regular file: a link
    // there is replaced, so its target's mode is not copied.
    if (access == FileAccess::usual &&
        ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        // 07777 keeps the permission bits with setuid, setgid and sticky, dropping the file-type
        // bits.
        keep_mode = existing.st_mode & 07777;
    }
    // The creation mode is reduced by the umask; a kept mode is applied later by fchmod, which the
    // umask does not touch.
    const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
    auto created = create_temp_beside(folder, name, mode);
    if (auto* error = std::get_if<std::string>(&created))
        return *error;
    auto& temp = std::get<TempFile>(created);

    // Closes before unlinking: an unnamed temporary file disappears with its descriptor, a named
    // one must also be unlinked.
    auto fail = [&](int error) -> std::string {
        temp.fd.reset();
        if (!temp.name.empty())
            ::unlinkat(folder, temp.name.c_str(), 0);
        return system_error_text(error);
    };
    struct stat made {};
    if (!write_all(temp.fd.get(), bytes))
        return fail(errno ? errno : EIO);
    // The mode is set before fsync so it is durable together with the contents.
    if (keep_mode && ::fchmod(temp.fd.get(), *keep_mode) != 0)
        return fail(errno);
    // Syncing before the rename keeps a crash from leaving the target's name on data never written
    // out; the fstat gives the inode for the name and for the returned identity.
    if (::fsync(temp.fd.get()) != 0 || ::fstat(temp.fd.get(), &made) != 0)
        return fail(errno);
    if (temp.name.empty() && !name_temp(folder, name, temp, made.st_ino))
        return fail(errno);
    // close can report a delayed write error, so its result is checked before the file is put in
    // place.
    if (!temp.fd.close())
        return fail(errno);
    // Renaming within one folder replaces the entry in one step; on failure the temporary file is
    // removed and the target keeps what it held.
    if (::renameat(folder, temp.name.c_str(), folder, name.c_str()) != 0)
        return fail(errno);
    return FileIdentity{made.st_dev, made.st_ino};
}

std::optional<std::string> append_file_contents_at(int folder, const std::string& name,
                                                   std::string_view bytes,
                                                   const FileIdentity& began, std::size_t limit) {
    // Not blocking: a FIFO put in the file's place would otherwise wait for a reader.
    UniqueFd fd(::openat(folder, name.c_str(),
                         O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return system_error_text(errno);
    // The checks below run on the opened descriptor, so they concern the very file that will be
    // written, whatever happens to the name meanwhile; O_NOFOLLOW already refused a symbolic link.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return system_error_text(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_nlink > 1)
        return "it is a hard link";
    if (FileIdentity{info.st_dev, info.st_ino} != began)
        return "it is not the file its write began";
    // Checked without overflow: size is compared with the limit first, so limit minus size cannot
    // wrap; limit 4194304 and size 4194000 leave 304, so 400 bytes are refused.
    if (static_cast<std::size_t>(info.st_size) > limit ||
        bytes.size() > limit - static_cast<std::size_t>(info.st_size)) {
        return "the file would be larger than can be read back";
    }
    if (!write_all(fd.get(), bytes))
        return system_error_text(errno ? errno : EIO);
    if (!fd.close())
        return system_error_text(errno);
    return std::nullopt;
}

std::optional<std::string> sync_file_at(int folder, const std::string& name) {
    const UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    // A name that cannot be opened or is no regular file counts as success; read-only access is
    // enough for fsync.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (::fsync(fd.get()) != 0)
        return system_error_text(errno);
    return std::nullopt;
}

// unlink removes the named entry itself, a symbolic link included.
void remove_file_quietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

}  // namespace tarvex
