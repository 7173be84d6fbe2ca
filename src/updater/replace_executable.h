#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "files/unique_fd.h"
#include "updater/outcome.h"

namespace tarvex {

// A new program written to a private file in the folder of `executable`, then flushed,
// given the executable's permissions and renamed over it, so the path always holds
// either the whole old or the whole new program. The file is removed unless committed,
// whatever path is taken out; descriptions carry the system's reason.
class ExecutableReplacement {
  public:
    static Outcome<ExecutableReplacement> create(const std::filesystem::path& executable);

    ExecutableReplacement(ExecutableReplacement&& other) noexcept;
    ExecutableReplacement& operator=(ExecutableReplacement&&) = delete;
    ExecutableReplacement(const ExecutableReplacement&) = delete;
    ExecutableReplacement& operator=(const ExecutableReplacement&) = delete;
    ~ExecutableReplacement();

    // Appends bytes to the new program.
    std::optional<UpdaterError> write(std::string_view bytes);
    // Puts the new program in the executable's place.
    std::optional<UpdaterError> commit();

  private:
    ExecutableReplacement(std::filesystem::path executable, UniqueFd fd, std::string path)
        : executable_(std::move(executable)), fd_(std::move(fd)), path_(std::move(path)) {}

    std::filesystem::path executable_;
    UniqueFd fd_;
    std::string path_;  // empty once committed
};

}  // namespace tarvex
