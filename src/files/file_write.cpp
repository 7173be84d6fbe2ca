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

#include "common/system_error_text.h"
#include "files/unique_fd.h"

namespace tarvex {
namespace {

constexpr std::size_t kSuffixDigits = 16;
constexpr std::string_view kTempEnding = ".tmp";

std::string random_suffix() {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value) {
        value = static_cast<std::uint64_t>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(&value);
    }
    char text[kSuffixDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

struct TempFile {
    UniqueFd fd;
    std::string name;
};

std::variant<TempFile, std::string> create_temp_beside(int folder, const std::string& target,
                                                       mode_t mode) {
    const auto stem = "." + target + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto name = stem + random_suffix() + std::string(kTempEnding);
        UniqueFd fd(::openat(folder, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd)
            return TempFile{std::move(fd), std::move(name)};
        if (errno != EEXIST)
            return system_error_text(errno);
    }
    return system_error_text(EEXIST);
}

}  // namespace

bool is_temporary_file_name(std::string_view name) {
    // "." + the target's name + "." + the suffix + ".tmp", the target's name not empty.
    if (name.size() < 3 + kSuffixDigits + kTempEnding.size() || !name.starts_with('.') ||
        !name.ends_with(kTempEnding)) {
        return false;
    }
    name.remove_suffix(kTempEnding.size());
    const std::string_view suffix = name.substr(name.size() - kSuffixDigits);
    return name[name.size() - kSuffixDigits - 1] == '.' &&
           suffix.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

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

std::optional<std::string> replace_file_contents(const std::filesystem::path& target,
                                                 std::string_view bytes, FileAccess access) {
    if (target.native().find('\0') != std::string::npos)
        return system_error_text(EINVAL);
    if (!target.has_filename())
        return system_error_text(EISDIR);
    const auto parent = target.parent_path();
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
    if (access == FileAccess::usual &&
        ::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        keep_mode = existing.st_mode & 07777;
    }
    auto created = create_temp_beside(folder, name, access == FileAccess::owner_only ? 0600 : 0666);
    if (auto* error = std::get_if<std::string>(&created))
        return *error;
    auto& temp = std::get<TempFile>(created);

    auto fail = [&](int error) -> std::string {
        temp.fd.reset();
        ::unlinkat(folder, temp.name.c_str(), 0);
        return system_error_text(error);
    };
    struct stat made {};
    if (!write_all(temp.fd.get(), bytes))
        return fail(errno ? errno : EIO);
    if (keep_mode && ::fchmod(temp.fd.get(), *keep_mode) != 0)
        return fail(errno);
    if (::fsync(temp.fd.get()) != 0 || ::fstat(temp.fd.get(), &made) != 0)
        return fail(errno);
    if (!temp.fd.close())
        return fail(errno);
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
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return system_error_text(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_nlink > 1)
        return "it is a hard link";
    if (FileIdentity{info.st_dev, info.st_ino} != began)
        return "it is not the file its write began";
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
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (::fsync(fd.get()) != 0)
        return system_error_text(errno);
    return std::nullopt;
}

void remove_file_quietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

}  // namespace tarvex
