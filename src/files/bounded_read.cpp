#include "files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/system_error_text.h"
#include "files/unique_fd.h"

namespace tarvex {
namespace {

ReadError error_from_errno(ReadFailure failure) {
    return {failure, system_error_text(errno)};
}

// A path with a NUL inside would be cut short by the system and name another file.
bool has_nul(const std::filesystem::path& path) {
    return path.native().find('\0') != std::string::npos;
}

FileVersion version_of(const struct stat& info) {
    return {{info.st_dev, info.st_ino},
            static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

struct OpenedFile {
    UniqueFd fd;
    FileVersion version;  // as it was opened

    std::size_t size() const { return static_cast<std::size_t>(version.size); }
};

// Opens without blocking (a FIFO with no writer would otherwise wait for ever) and
// accepts only a regular file, judged on the open descriptor itself.
std::variant<OpenedFile, ReadError> open_regular(int folder, const char* name,
                                                 FinalLink link = FinalLink::follow) {
    const int no_follow = link == FinalLink::refuse ? O_NOFOLLOW : 0;
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | no_follow));
    if (!fd) {
        // A link put in the file's place since it was looked at.
        if (errno == ELOOP && no_follow)
            return ReadError{ReadFailure::link, "a symbolic link"};
        return error_from_errno(ReadFailure::unreadable);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return error_from_errno(ReadFailure::unreadable);
    if (S_ISDIR(info.st_mode))
        return ReadError{ReadFailure::unreadable, system_error_text(EISDIR)};
    if (!S_ISREG(info.st_mode))
        return ReadError{ReadFailure::unreadable, "not a regular file"};
    // Judged again on what was opened: a name linked meanwhile to a file elsewhere.
    if (no_follow && info.st_nlink > 1)
        return ReadError{ReadFailure::hard_link, "a hard link"};
    return OpenedFile{std::move(fd), version_of(info)};
}

// Opens the entry `name` as the readers of a page's files promise: a link of either kind
// refused when asked, and the file looked at, the one opened, no larger than `limit`.
std::variant<OpenedFile, ReadError> open_within_limit(int folder, const char* name,
                                                      std::size_t limit, FinalLink link) {
    struct stat info {};
    const int no_follow = link == FinalLink::refuse ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(folder, name, &info, no_follow) != 0)
        return error_from_errno(ReadFailure::metadata);
    if (S_ISLNK(info.st_mode))
        return ReadError{ReadFailure::link, "a symbolic link"};
    if (link == FinalLink::refuse && S_ISREG(info.st_mode) && info.st_nlink > 1)
        return ReadError{ReadFailure::hard_link, "a hard link"};
    const ReadError too_large{ReadFailure::too_large, system_error_text(EFBIG)};
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > limit)
        return too_large;

    auto opened = open_regular(folder, name, link);
    if (auto* error = std::get_if<ReadError>(&opened))
        return *error;
    auto& file = std::get<OpenedFile>(opened);
    if (file.version.file != FileIdentity{info.st_dev, info.st_ino})
        return ReadError{ReadFailure::unreadable, "the file was replaced while it was opened"};
    if (file.size() > limit)
        return too_large;
    return opened;
}

// Reads up to `count` bytes from `offset`; fewer only at the end of the file. The buffer
// starts at the size the file is expected to have (plus one byte, to notice growth) and
// grows only while the file goes on, so a small file never costs a buffer of `count`.
std::optional<std::string> read_at(int fd, std::size_t offset, std::size_t count,
                                   std::size_t expected) {
    std::string bytes(std::min(count, expected + 1), '\0');
    std::size_t done = 0;
    while (done < count) {
        if (done == bytes.size())
            bytes.resize(std::min(count, bytes.size() * 2));
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::variant<std::string, ReadError> read_regular_file(const std::filesystem::path& path,
                                                       std::size_t limit, FinalLink link) {
    if (has_nul(path))
        return ReadError{ReadFailure::metadata, system_error_text(EINVAL)};
    return read_regular_file_at(AT_FDCWD, path.c_str(), limit, link);
}

std::variant<std::string, ReadError> read_regular_file_at(int folder, const char* name,
                                                          std::size_t limit, FinalLink link) {
    auto opened = open_within_limit(folder, name, limit, link);
    if (auto* error = std::get_if<ReadError>(&opened))
        return *error;
    const auto& file = std::get<OpenedFile>(opened);
    auto bytes = read_at(file.fd.get(), 0, limit + 1, file.size());
    if (!bytes)
        return error_from_errno(ReadFailure::unreadable);
    if (bytes->size() > limit)
        return ReadError{ReadFailure::too_large, system_error_text(EFBIG)};
    return std::move(*bytes);
}

std::variant<FilePiece, ReadError> read_regular_file_piece_at(int folder, const char* name,
                                                              std::size_t offset,
                                                              std::size_t length, std::size_t limit,
                                                              FinalLink link) {
    auto opened = open_within_limit(folder, name, limit, link);
    if (auto* error = std::get_if<ReadError>(&opened))
        return *error;
    const auto& file = std::get<OpenedFile>(opened);
    const std::size_t wanted = offset < file.size() ? std::min(length, file.size() - offset) : 0;
    auto bytes = read_at(file.fd.get(), offset, wanted, wanted);
    if (!bytes)
        return error_from_errno(ReadFailure::unreadable);
    // Written to meanwhile, the piece may hold bytes of two versions.
    struct stat after {};
    if (::fstat(file.fd.get(), &after) != 0)
        return error_from_errno(ReadFailure::unreadable);
    if (version_of(after) != file.version || bytes->size() != wanted)
        return ReadError{ReadFailure::changed, "the file changed while it was read"};
    return FilePiece{std::move(*bytes), file.version};
}

std::optional<std::string> read_regular_file_tail(const std::filesystem::path& path,
                                                  std::size_t window) {
    if (has_nul(path))
        return std::nullopt;
    auto opened = open_regular(AT_FDCWD, path.c_str());
    auto* file = std::get_if<OpenedFile>(&opened);
    if (!file)
        return std::nullopt;
    const std::size_t start = file->size() > window ? file->size() - window : 0;
    return read_at(file->fd.get(), start, window, file->size() - start);
}

}  // namespace tarvex
