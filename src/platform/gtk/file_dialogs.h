#pragma once

#include "files/file_dialogs.h"
#include "platform/gtk/gtk_host.h"

namespace tarvex::gtk {

// The system's native file dialogs, shown on the event-loop thread over the window
// with the given label while the calling task waits for the choice.
class GtkFileDialogs final : public FileDialogs {
  public:
    explicit GtkFileDialogs(GtkHost& host) : host_(host) {}

    std::optional<std::filesystem::path> open_file(std::string_view window_label,
                                                   std::string_view title,
                                                   const FileFilter& filter) override;
    std::optional<std::filesystem::path> save_file(std::string_view window_label,
                                                   std::string_view title, const FileFilter& filter,
                                                   std::string_view suggested_name) override;

  private:
    std::optional<std::filesystem::path> choose(std::string window_label, std::string title,
                                                const FileFilter& filter,
                                                std::optional<std::string> suggested_name);

    GtkHost& host_;
};

}  // namespace tarvex::gtk
