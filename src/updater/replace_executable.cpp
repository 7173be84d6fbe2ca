#include "updater/replace_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tarvex {
namespace {

UpdaterError system_failure(const std::string& what, int error) {
    return UpdaterError{what + ": " + std::strerror(error)};
}

// Closes the descriptor and, unless released, removes the half-written file.
class TemporaryFile {
  public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        close();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    int close() {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }
    void release() { path_.clear(); }

  private:
    int fd_;
    std::string path_;
};

mode_t program_mode(const std::filesystem::path& executable) {
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0)
        return 0755;
    return (info.st_mode & 0777) | S_IXUSR;
}

std::optional<UpdaterError> write_all(const TemporaryFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return system_failure("cannot write " + file.path(), errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

}  // namespace

std::optional<UpdaterError> replace_executable(const std::filesystem::path& executable,
                                               std::string_view program) {
    const std::filesystem::path folder = executable.parent_path();
    std::string pattern =
        (folder / ("." + executable.filename().string() + ".update-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return system_failure("cannot create a file in " + folder.string(), errno);
    TemporaryFile file(fd, name.data());

    if (auto failed = write_all(file, program))
        return failed;
    if (::fsync(file.fd()) != 0)
        return system_failure("cannot write " + file.path(), errno);
    if (::fchmod(file.fd(), program_mode(executable)) != 0) {
        return system_failure("cannot make " + file.path() + " executable", errno);
    }
    if (file.close() != 0)
        return system_failure("cannot write " + file.path(), errno);
    if (::rename(file.path().c_str(), executable.c_str()) != 0) {
        return system_failure("cannot replace " + executable.string(), errno);
    }
    file.release();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

}  // namespace tarvex
