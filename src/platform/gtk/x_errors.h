#pragma once

#include <X11/Xlib.h>

namespace tarvex::gtk {

// Another program may destroy one of our windows, or the game's, at any moment, and
// whatever was under way with it then fails on the X server: drawing into it, freeing
// what drew into it, focusing it. GDK ends the process on the first X error. From here
// on, errors naming a window that is gone, or a drawable, pixmap, GC or picture made
// on one, are ignored; every other error still gets GDK's handling. Call once, after
// GTK is initialised.
void survive_vanished_windows(Display* display);

}  // namespace tarvex::gtk
