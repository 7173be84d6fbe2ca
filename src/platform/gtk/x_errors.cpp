#include "platform/gtk/x_errors.h"

namespace tarvex::gtk {
namespace {

XErrorHandler gdk_handler = nullptr;
int bad_picture = -1;  // the Render extension's error for a picture that is gone

int on_x_error(Display* display, XErrorEvent* error) {
    const int code = error->error_code;
    // The window itself, and what was made on it (a pixmap, a GC, a picture) and then
    // failed to exist or was freed with it.
    if (code == BadWindow || code == BadDrawable || code == BadPixmap || code == BadGC ||
        code == bad_picture) {
        return 0;
    }
    return gdk_handler ? gdk_handler(display, error) : 0;
}

}  // namespace

void survive_vanished_windows(Display* display) {
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    if (XQueryExtension(display, "RENDER", &opcode, &first_event, &first_error))
        bad_picture = first_error + 1;  // BadPicture
    // GDK swaps its own handler in only while one of its error traps is pushed.
    gdk_handler = XSetErrorHandler(on_x_error);
}

}  // namespace tarvex::gtk
