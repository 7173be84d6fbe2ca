#include "updater/replace_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_write.h"
#include "files/unique_fd.h"

namespace tarvex {
namespace {

UpdaterError system_failure(const std::string& what, int error) {
    return UpdaterError{what + ": " + std::strerror(error)};
}

// Closes the descriptor and, unless released, removes the half-written file.
class TemporaryFile {
  public:
    TemporaryFile(int descriptor, std::string path) : fd(descriptor), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        fd.reset();
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

    UniqueFd fd;

  private:
    std::string path_;
};

mode_t program_mode(const std::filesystem::path& executable) {
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0)
        return 0755;
    return (info.st_mode & 0777) | S_IXUSR;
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

    if (!write_all(file.fd.get(), program))
        return system_failure("cannot write " + file.path(), errno ? errno : EIO);
    if (::fsync(file.fd.get()) != 0)
        return system_failure("cannot write " + file.path(), errno);
    if (::fchmod(file.fd.get(), program_mode(executable)) != 0) {
        return system_failure("cannot make " + file.path() + " executable", errno);
    }
    if (!file.fd.close())
        return system_failure("cannot write " + file.path(), errno);
    if (::rename(file.path().c_str(), executable.c_str()) != 0) {
        return system_failure("cannot replace " + executable.string(), errno);
    }
    file.release();
    if (const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
        ::fsync(dir.get());
    return std::nullopt;
}

}  // namespace tarvex
