#pragma once

#include <cstdint>
#include <string>

#include "overlay/exe_info.h"
#include "platform/system.h"

namespace tarvex {

// The window in front, its program and its client area.
struct ForegroundInfo {
    WindowHandle hwnd = 0;
    std::uint32_t pid = 0;
    std::string exe;     // lower-case program name, empty when unknown
    bool valid = false;  // not minimised and a client area of positive size
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    // Tells what no window in front means: nothing there, or a window out of sight.
    DesktopSession session = DesktopSession::x11;
    // Whether the desktop shows the overlay above the window in front at all.
    bool overlay_on_top = true;
    // Whether a compositing manager says it blends the windows, whether the window in
    // front asks it to stop, and whether windows can be cut to shape.
    bool compositing_manager = true;
    bool bypasses_compositing = false;
    bool shapes_supported = true;

    bool operator==(const ForegroundInfo&) const = default;
};

ForegroundInfo probe_foreground_window(System& system, ExeInfoCache& cache = exe_info_cache());

// Whether this process runs with administrator rights.
inline bool is_process_elevated(System& system) {
    return system.process_elevated();
}

}  // namespace tarvex
