/*
 * Writes a new program into a hidden, uniquely named file beside the executable and then renames
 * it over the executable. create makes the file and write appends bytes to it. commit flushes,
 * sets permissions, closes and renames, then clears the path, so the destructor, which otherwise
 * unlinks the file, leaves the new program in place.
 */
#include "updater/replace_executable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "files/file_write.h"

namespace tarvex {
namespace {

UpdaterError system_failure(const std::string& what, int error) {
    return UpdaterError{what + ": " + std::strerror(error)};
}

// Returns the executable's permission bits with the owner's execute bit added, or 0755 when stat
// fails. For example, a mode of 0644 becomes 0744.
mode_t program_mode(const std::filesystem::path& executable) {
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0)
        return 0755;
    return (info.st_mode & 0777) | S_IXUSR;
}

}  // namespace

Outcome<ExecutableReplacement> ExecutableReplacement::create(
    const std::filesystem::path& executable) {
    const std::filesystem::path folder = executable.parent_path();
    // The dot-prefixed name sits in the same folder, so the later rename stays on one file system;
    // mkostemp replaces the six X's.
    std::string pattern =
        (folder / ("." + executable.filename().string() + ".update-XXXXXX")).string();
    // mkostemp writes the chosen name into its buffer, so it needs a writable copy that ends in
    // NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd)
        return system_failure("cannot create a file in " + folder.string(), errno);
    return ExecutableReplacement(executable, std::move(fd), name.data());
}

// The moved-from object is left with an empty path, so its destructor unlinks nothing.
ExecutableReplacement::ExecutableReplacement(ExecutableReplacement&& other) noexcept
    : executable_(std::move(other.executable_)),
      fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})) {}

ExecutableReplacement::~ExecutableReplacement() {
    fd_.reset();
    if (!path_.empty())
        ::unlink(path_.c_str());
}

std::optional<UpdaterError> ExecutableReplacement::write(std::string_view bytes) {
    // errno is cleared first, so a failure that sets no errno is reported as EIO.
    errno = 0;
    if (!write_all(fd_.get(), bytes))
        return system_failure("cannot write " + path_, errno ? errno : EIO);
    return std::nullopt;
}

std::optional<UpdaterError> ExecutableReplacement::commit() {
    // The data is flushed before the rename, so the executable's name is never given to a file
    // whose contents are still unwritten.
    if (::fsync(fd_.get()) != 0)
        return system_failure("cannot write " + path_, errno);
    if (::fchmod(fd_.get(), program_mode(executable_)) != 0)
        return system_failure("cannot make " + path_ + " executable", errno);
    if (!fd_.close())
        return system_failure("cannot write " + path_, errno);
    if (::rename(path_.c_str(), executable_.c_str()) != 0)
        return system_failure("cannot replace " + executable_.string(), errno);
    // From here on the file is the executable, so the destructor must not remove it.
    path_.clear();
    const std::filesystem::path folder = executable_.parent_path();
    // Syncing the folder makes the rename itself durable; a failure here is ignored, since the
    // replacement has already happened.
    if (const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
        ::fsync(dir.get());
    return std::nullopt;
}

}  // namespace tarvex
