#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json_document.h"
#include "overlay/exe_info.h"
#include "platform/system.h"

namespace tarvex {

// A shown, unowned, titled top-level window.
struct VisibleWindow {
    WindowHandle hwnd = 0;
    std::uint32_t pid = 0;
    std::string title;

    bool operator==(const VisibleWindow&) const = default;
};

// The windows a user would pick a program by, topmost first: shown, owned by no other
// window and with a non-empty title.
std::vector<VisibleWindow> visible_windows(System& system);

struct RunningApp {
    std::string exe;
    std::string path;
    std::string title;

    bool operator==(const RunningApp&) const = default;
};

// One entry per other program that shows a window, taken from its topmost window,
// sorted by name byte-wise. Programs whose name cannot be read are left out.
std::vector<RunningApp> running_apps(System& system, ExeInfoCache& cache = exe_info_cache());

Json to_json(const RunningApp& app);

// The body of the `list_running_apps` task command: a JSON array of RunningApp.
Json list_running_apps(System& system, ExeInfoCache& cache = exe_info_cache());

}  // namespace tarvex
