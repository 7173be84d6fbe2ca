#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.h"
#include "files/file_dialogs.h"

namespace tarvex {

// The largest picture or crosshair file the file commands read.
inline constexpr std::size_t kMaxOpenedFileBytes = 4194304;

// The MIME type for a picture file name, decided by its extension alone.
std::optional<std::string_view> picture_mime_type(const std::filesystem::path& name);

// The page commands that go through the file dialogs: pick_exe, pick_image,
// import_text_file and export_text_file. Each runs as a task and waits on its dialog.
// The dialogs must outlive the commands.
std::vector<Command> file_commands(FileDialogs& dialogs);

}  // namespace tarvex
