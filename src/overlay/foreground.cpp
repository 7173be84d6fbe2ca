/*
 * Fills the desktop-wide facts first, then the window details only as far as each step succeeds,
 * returning early with what it has so far.
 */
#include "overlay/foreground.h"

namespace tarvex {

ForegroundInfo probe_foreground_window(System& system, ExeInfoCache& cache) {
    ForegroundInfo info;
    info.session = system.desktop_session();
    info.overlay_on_top = system.overlay_shows_on_top();
    info.compositing_manager = system.compositing_manager_running();
    info.shapes_supported = system.window_shapes_supported();
    info.hwnd = system.foreground_window();
    // With no foreground window, pid, exe and the rectangle keep their defaults, but the desktop
    // facts are still filled in.
    if (info.hwnd == 0)
        return info;
    info.pid = system.window_process_id(info.hwnd);
    info.bypasses_compositing = system.window_bypasses_compositing(info.hwnd);
    // A failed lookup leaves exe empty.
    if (std::optional<std::string> exe = cache.lookup_exe(system, info.pid)) {
        info.exe = std::move(*exe);
    }
    if (system.window_minimised(info.hwnd))
        return info;
    const std::optional<ScreenRect> client = system.client_rect_on_screen(info.hwnd);
    if (!client)
        return info;
    // A rectangle of zero width or height, such as left 100 and right 100, leaves valid false and
    // the coordinates at 0.
    if (client->right > client->left && client->bottom > client->top) {
        info.valid = true;
        info.left = client->left;
        info.top = client->top;
        info.right = client->right;
        info.bottom = client->bottom;
    }
    return info;
}

}  // namespace tarvex
