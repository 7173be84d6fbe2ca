#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvex {

// One named filter of a file dialog. Extensions are without their dot and match whatever
// the letter case of the file's name.
struct FileFilter {
    std::string_view name;
    std::vector<std::string_view> extensions;
    // Also executable files without an extension: most native programs here.
    bool extensionless_programs = false;

    bool operator==(const FileFilter&) const = default;
};

// The native file dialogs, owned by the window with the given label and titled with what
// they are for (a desktop without a default title would show the program's name). Both
// block the calling thread until the user has chosen or cancelled (nullopt), so they are
// called from task threads only; the host runs the dialog itself on its event-loop thread.
// No starting folder is set: the host's default applies.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::filesystem::path> open_file(std::string_view window_label,
                                                           std::string_view title,
                                                           const FileFilter& filter) = 0;
    virtual std::optional<std::filesystem::path> save_file(std::string_view window_label,
                                                           std::string_view title,
                                                           const FileFilter& filter,
                                                           std::string_view suggested_name) = 0;
};

}  // namespace tarvex
