/*
 * Stands in for the file dialogs in tests. Each open or save call records what the dialog would
 * have shown, then pops the next answer the test queued with answer(). Once the queue runs dry,
 * every further dialog counts as cancelled. A mutex guards both the queue and the record, so
 * dialogs may be raised from another thread while the test reads shown().
 */
#pragma once

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "files/file_dialogs.h"

namespace tarvex {

// File dialogs that answer from a script, in order, and record what they were shown.
class FakeFileDialogs : public FileDialogs {
  public:
    // One dialog as shown, copied into owned strings because the call's string_views and filter
    // may not outlive it.
    struct Shown {
        std::string window_label;
        std::string title;
        std::string filter_name;
        std::vector<std::string> extensions;
        bool extensionless_programs = false;
        std::optional<std::string> suggested_name;  // set for the save dialog only
    };

    // The next dialog's answer: a path, or nullopt for a cancelled dialog.
    void answer(std::optional<std::filesystem::path> choice) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(choice));
    }

    // Returns a copy taken under the lock, so the caller can inspect it while other threads keep
    // raising dialogs.
    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

    std::optional<std::filesystem::path> open_file(std::string_view window_label,
                                                   std::string_view title,
                                                   const FileFilter& filter) override {
        return next(window_label, title, filter, std::nullopt);
    }

    std::optional<std::filesystem::path> save_file(std::string_view window_label,
                                                   std::string_view title, const FileFilter& filter,
                                                   std::string_view suggested_name) override {
        return next(window_label, title, filter, std::string(suggested_name));
    }

  private:
    // Shared by both dialog kinds. The dialog is recorded before an answer is taken, so a dialog
    // with nothing queued still shows up in shown().
    std::optional<std::filesystem::path> next(std::string_view window_label, std::string_view title,
                                              const FileFilter& filter,
                                              std::optional<std::string> suggested_name) {
        std::lock_guard lock(mutex_);
        shown_.push_back({std::string(window_label),
                          std::string(title),
                          std::string(filter.name),
                          {filter.extensions.begin(), filter.extensions.end()},
                          filter.extensionless_programs,
                          std::move(suggested_name)});
        // No queued answer: the dialog behaves as if the user cancelled it.
        if (answers_.empty())
            return std::nullopt;
        auto choice = std::move(answers_.front());
        answers_.pop_front();
        return choice;
    }

    // Mutable so that the const shown() can lock it.
    mutable std::mutex mutex_;
    std::deque<std::optional<std::filesystem::path>> answers_;
    std::vector<Shown> shown_;
};

}  // namespace tarvex
