#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "overlay/guarded.h"
#include "platform/system.h"

namespace tarvex {

// A process's program: its full image path and the lower-case file name.
struct ExeInfo {
    std::string path;
    std::string exe;

    bool operator==(const ExeInfo&) const = default;
};

// The text after the last '\' or '/' of a path (the whole path when it has neither),
// lower-cased with full Unicode case mapping.
std::string exe_name_of_path(std::string_view path);

// Program names by process id. Filled on misses and never refreshed; emptied whole
// once it has grown past 512 entries, which bounds it without per-entry bookkeeping.
// Failures are not cached, so a process that could not be read is tried again.
class ExeInfoCache {
  public:
    static constexpr std::size_t kMaxEntriesBeforeEmptying = 512;

    // The program of a process, or nothing when it is unknown or the cache's lock is
    // broken. The lock is held across the system query, so callers are served one at
    // a time.
    std::optional<ExeInfo> lookup(System& system, std::uint32_t pid);

    // Only the lower-case name, for callers that do not keep the path; copying less
    // keeps the frequent foreground probes free of allocations for short names.
    std::optional<std::string> lookup_exe(System& system, std::uint32_t pid);

    // Entries held; 0 when the lock is broken.
    std::size_t size();

    // For tests: the lock, to break it the way a failed writer does.
    Guarded<std::unordered_map<std::uint32_t, ExeInfo>>& guarded() { return entries_; }

  private:
    // Runs fn(entry) on the cached or newly read entry of a process; false when the
    // program is unknown or the lock is broken.
    template <class F>
    bool with_entry(System& system, std::uint32_t pid, F&& fn);

    Guarded<std::unordered_map<std::uint32_t, ExeInfo>> entries_;
};

// The process-wide cache every thread shares.
ExeInfoCache& exe_info_cache();

std::optional<ExeInfo> process_exe_info(System& system, std::uint32_t pid,
                                        ExeInfoCache& cache = exe_info_cache());

}  // namespace tarvex
