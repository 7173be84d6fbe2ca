#include "platform/gtk/x11_display.h"

#include <gtk/gtk.h>

namespace tarvex::gtk {

std::optional<std::string> open_x11_display(int& argc, char**& argv) {
    gdk_set_allowed_backends("x11");
    // GDK tries only the backends GDK_BACKEND names, so "wayland" there would leave no
    // display to open. It is put back once GTK is up, for the programs started from here.
    const char* asked = g_getenv("GDK_BACKEND");
    const std::optional<std::string> backend =
        asked ? std::optional<std::string>(asked) : std::nullopt;
    g_unsetenv("GDK_BACKEND");
    const bool opened = gtk_init_check(&argc, &argv);
    if (backend)
        g_setenv("GDK_BACKEND", backend->c_str(), TRUE);
    if (opened)
        return std::nullopt;
    const char* display = g_getenv("DISPLAY");
    // Read after "error while running Tarvex: ".
    const std::string why = display && *display
                                ? std::string("\"") + display + "\" could not be opened"
                                : std::string("DISPLAY is not set");
    return "it needs an X11 display, and " + why +
           ". A Wayland desktop provides one through XWayland.";
}

}  // namespace tarvex::gtk
