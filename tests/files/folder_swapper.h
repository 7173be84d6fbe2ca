#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace tarvex {

// Swaps a folder for a symbolic link to another one and back, as fast as it can, until
// it goes out of scope: the race a check-then-open of a path loses. `folder` and
// `outside` must exist; the link is made beside `folder`.
class FolderSwapper {
  public:
    FolderSwapper(const std::filesystem::path& folder, const std::filesystem::path& outside)
        : folder_(folder), link_(folder.string() + ".swap") {
        std::filesystem::create_directory_symlink(outside, link_);
        thread_ = std::thread([this] {
            while (!stop_) {
                if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(),
                                RENAME_EXCHANGE) == 0) {
                    ++swaps_;
                }
            }
        });
        while (swaps_ < 2)
            std::this_thread::yield();
    }
    FolderSwapper(const FolderSwapper&) = delete;
    FolderSwapper& operator=(const FolderSwapper&) = delete;
    ~FolderSwapper() {
        stop_ = true;
        thread_.join();
        // Leave the real folder in its place.
        if (std::filesystem::is_symlink(folder_)) {
            ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
        }
        std::filesystem::remove(link_);
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path link_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

}  // namespace tarvex
