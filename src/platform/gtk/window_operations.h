#pragma once

#include "host/host_operations.h"
#include "platform/gtk/gtk_host.h"

namespace tarvex::gtk {

// The title bar's operations, always on the calling window itself:
// "host.window.is_maximized" -> bool, "host.window.minimize", "host.window.toggle_maximize",
// "host.window.close" (a close request, as from the window manager) and
// "host.window.start_dragging" (moves the window with the pressed button) and
// "host.window.set_background" {color: "#rrggbb"} (what the window shows before its page
// paints, from now on and at the main window's next start) -> null.
// The resize notice is the event kResizedEvent.
// "host.window.cut" -> bool: whether the window shows only what its page drew (a
// window over a desktop that blends nothing), each change told by the event
// kWindowCutEvent; "host.window.cut_to" {rects: [x, y, width, height, ...]} -> null:
// what the page drew, in device pixels, shown while the window is cut.
// "host.tray.shown" -> bool: whether the desktop shows the tray icon now; the notice of
// its changes is the event kTrayShownEvent.
void register_window_operations(HostOperations& operations, GtkHost& host);

}  // namespace tarvex::gtk
