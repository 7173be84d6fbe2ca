/*
 * Maps process ids to their image path and lower-cased file name. Successful reads are cached in a
 * lock-guarded map, and lookup and lookup_exe copy from an entry while the lock is held.
 */
#include "overlay/exe_info.h"

#include "overlay/unicode_text.h"

namespace tarvex {

std::string exe_name_of_path(std::string_view path) {
    // Both separators count: "C:\Games/Foo.EXE" gives "foo.exe".
    const std::size_t separator = path.find_last_of("\\/");
    const std::string_view name =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    return lower_case_full(name);
}

template <class F>
bool ExeInfoCache::with_entry(System& system, std::uint32_t pid, F&& fn) {
    bool found = false;
    try {
        entries_.with([&](std::unordered_map<std::uint32_t, ExeInfo>& entries) {
            auto it = entries.find(pid);
            if (it == entries.end()) {
                // On a miss the system is queried under the lock; a failed query returns without
                // inserting, so found stays false.
                const std::optional<std::string> image = system.process_image_path(pid);
                if (!image)
                    return;
                // The name is taken from the repaired path, so both fields come from the same
                // valid UTF-8 text.
                ExeInfo info{repaired_utf8(*image), {}};
                info.exe = exe_name_of_path(info.path);
                // Cleared only on a miss when above 512 entries, so the map holds at most 513 and
                // after clearing holds just the new entry.
                if (entries.size() > kMaxEntriesBeforeEmptying)
                    entries.clear();
                it = entries.emplace(pid, std::move(info)).first;
            }
            // fn runs under the lock, so lookup's copy is made before another thread can clear the
            // map.
            fn(it->second);
            found = true;
        });
    } catch (...) {
        // The lock is now marked broken; this and every later call report an unknown
        // program rather than failing the thread that asked.
        return false;
    }
    return found;
}

std::optional<ExeInfo> ExeInfoCache::lookup(System& system, std::uint32_t pid) {
    std::optional<ExeInfo> copy;
    with_entry(system, pid, [&](const ExeInfo& info) { copy = info; });
    return copy;
}

std::optional<std::string> ExeInfoCache::lookup_exe(System& system, std::uint32_t pid) {
    std::optional<std::string> copy;
    with_entry(system, pid, [&](const ExeInfo& info) { copy = info.exe; });
    return copy;
}

std::size_t ExeInfoCache::size() {
    std::size_t count = 0;
    // count stays 0 when the lock is broken, because with then skips the lambda.
    entries_.with([&](const auto& entries) { count = entries.size(); });
    return count;
}

ExeInfoCache& exe_info_cache() {
    static ExeInfoCache cache;
    return cache;
}

std::optional<ExeInfo> process_exe_info(System& system, std::uint32_t pid, ExeInfoCache& cache) {
    return cache.lookup(system, pid);
}

}  // namespace tarvex
