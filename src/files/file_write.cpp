#include "files/file_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <variant>

#include "files/unique_fd.h"

namespace tarvex {
namespace {

std::string describe(int error) {
    return std::system_category().message(error);
}

// Where the bytes really go: through a symbolic link to an existing file, else the
// path itself (a dangling link is replaced).
std::filesystem::path real_target(const std::filesystem::path& target) {
    std::error_code error;
    if (std::filesystem::is_symlink(target, error)) {
        auto resolved = std::filesystem::canonical(target, error);
        if (!error)
            return resolved;
    }
    return target;
}

std::string random_suffix() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value) {
        value = static_cast<std::uint64_t>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(&value);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct TempFile {
    UniqueFd fd;
    std::filesystem::path path;
};

std::variant<TempFile, std::string> create_temp_beside(const std::filesystem::path& target,
                                                       mode_t mode) {
    const auto folder = target.parent_path();
    const auto stem = "." + target.filename().string() + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = folder / (stem + random_suffix() + ".tmp");
        UniqueFd fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd)
            return TempFile{std::move(fd), std::move(path)};
        if (errno != EEXIST)
            return describe(errno);
    }
    return describe(EEXIST);
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

std::optional<std::string> replace_file_contents(const std::filesystem::path& chosen,
                                                 std::string_view bytes, FileAccess access) {
    if (chosen.native().find('\0') != std::string::npos)
        return describe(EINVAL);
    const auto target = real_target(chosen);
    if (!target.has_filename())
        return describe(EISDIR);

    std::optional<mode_t> keep_mode;
    struct stat existing {};
    if (access == FileAccess::usual && ::stat(target.c_str(), &existing) == 0 &&
        S_ISREG(existing.st_mode)) {
        keep_mode = existing.st_mode & 07777;
    }
    auto created = create_temp_beside(target, access == FileAccess::owner_only ? 0600 : 0666);
    if (auto* error = std::get_if<std::string>(&created))
        return *error;
    auto& temp = std::get<TempFile>(created);

    auto fail = [&](int error) -> std::optional<std::string> {
        temp.fd.reset();
        ::unlink(temp.path.c_str());
        return describe(error);
    };
    if (!write_all(temp.fd.get(), bytes))
        return fail(errno ? errno : EIO);
    if (keep_mode && ::fchmod(temp.fd.get(), *keep_mode) != 0)
        return fail(errno);
    if (::fsync(temp.fd.get()) != 0)
        return fail(errno);
    if (!temp.fd.close())
        return fail(errno);
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        return fail(errno);
    return std::nullopt;
}

void remove_file_quietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

}  // namespace tarvex
