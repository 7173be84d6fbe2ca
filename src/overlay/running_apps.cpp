/*
 * Lists the programs behind visible top-level windows. visible_windows filters the system's window
 * list and repairs titles, running_apps maps each window through the cache to its executable and
 * keeps the first window per executable name, and list_running_apps turns the result into JSON.
 */
#include "overlay/running_apps.h"

#include <algorithm>
#include <unordered_set>

#include "overlay/unicode_text.h"

namespace tarvex {

std::vector<VisibleWindow> visible_windows(System& system) {
    std::vector<VisibleWindow> windows;
    for (TopLevelWindow& window : system.top_level_windows()) {
        if (!window.visible || window.owned || window.title.empty())
            continue;
        // Titles are repaired to valid UTF-8 so they can be written as JSON.
        windows.push_back({window.window, window.pid, repaired_utf8(window.title)});
    }
    return windows;
}

std::vector<RunningApp> running_apps(System& system, ExeInfoCache& cache) {
    const std::uint32_t own_pid = system.current_process_id();
    std::vector<RunningApp> apps;
    std::unordered_set<std::string> taken;
    for (VisibleWindow& window : visible_windows(system)) {
        // Windows of this very process are skipped.
        if (window.pid == own_pid)
            continue;
        std::optional<ExeInfo> info = process_exe_info(system, window.pid, cache);
        // insert fails for a name already taken, so only the first window of a program, in the
        // system's order, supplies its entry.
        if (!info || !taken.insert(info->exe).second)
            continue;
        apps.push_back({std::move(info->exe), std::move(info->path), std::move(window.title)});
    }
    // std::string comparison is byte-wise, so "Zed.exe" sorts before "app.exe".
    std::sort(apps.begin(), apps.end(),
              [](const RunningApp& a, const RunningApp& b) { return a.exe < b.exe; });
    return apps;
}

Json to_json(const RunningApp& app) {
    Json json = Json::object();
    json["exe"] = app.exe;
    json["path"] = app.path;
    json["title"] = app.title;
    return json;
}

Json list_running_apps(System& system, ExeInfoCache& cache) {
    Json array = Json::array();
    for (const RunningApp& app : running_apps(system, cache))
        array.push_back(to_json(app));
    return array;
}

}  // namespace tarvex
