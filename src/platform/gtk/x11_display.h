#pragma once

#include <optional>
#include <string>

namespace tarvex::gtk {

// Opens GTK on an X11 display, the only kind this program works on, whatever GDK_BACKEND
// asks of the programs of a Wayland desktop. Returns what the user reads when no X11
// display can be opened.
std::optional<std::string> open_x11_display(int& argc, char**& argv);

}  // namespace tarvex::gtk
