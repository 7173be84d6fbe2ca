// A small X client for the system tests: opens one top-level window, prints its id on
// standard output and keeps it open until standard input closes.
//   X11TestWindow [--title T] [--size WxH] [--at X,Y] [--transient-for ID] [--blank-cursor]
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x11_client.h"

int main(int argc, char** argv) {
    std::string title;
    unsigned width = 400;
    unsigned height = 300;
    int x = 0;
    int y = 0;
    xcb_window_t transient_for = XCB_NONE;
    bool blank_cursor = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that takes a value is recognised only when a value follows it; otherwise it
        // falls through to the unknown-argument error.
        const bool has_value = i + 1 < argc;
        if (arg == "--title" && has_value) {
            title = argv[++i];
        } else if (arg == "--size" && has_value) {
            // A malformed size leaves any field sscanf could not fill at its default, e.g. "500"
            // sets the width only and keeps the height at 300.
            std::sscanf(argv[++i], "%ux%u", &width, &height);
        } else if (arg == "--at" && has_value) {
            std::sscanf(argv[++i], "%d,%d", &x, &y);
        } else if (arg == "--transient-for" && has_value) {
            // Read in base 10; text that is not a number gives 0, which equals XCB_NONE, so no
            // transient property is set.
            transient_for = static_cast<xcb_window_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--blank-cursor") {
            blank_cursor = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // Values are given in the order of their mask bits: the background pixel first, then the event
    // mask.
    std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    const auto atom = [&](const char* name) { return tarvex::testing::intern_atom(c, name); };
    if (!title.empty()) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                            atom("UTF8_STRING"), 8, static_cast<uint32_t>(title.size()),
                            title.data());
    }
    // WM_TRANSIENT_FOR holds a single 32-bit window id, which marks this window as belonging to
    // the given one.
    if (transient_for != XCB_NONE) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &transient_for);
    }
    // Ask the window manager to keep the requested position.
    const std::uint32_t hints[18] = {1u | 4u /* USPosition | PPosition */, 0,
                                     static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // The cursor's source and mask are the same 1x1 depth-1 pixmap filled with 0, so the mask
    // shows no pixel and the pointer is invisible over this window.
    if (blank_cursor) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        xcb_create_pixmap(c, 1, pixmap, window, 1, 1);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        const std::uint32_t clear = 0;
        xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &clear);
        const xcb_rectangle_t all{0, 0, 1, 1};
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
        const xcb_cursor_t cursor = xcb_generate_id(c);
        xcb_create_cursor(c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &cursor);
    }
    // Mapped only after every property is set, so the window manager already sees the title,
    // transient owner and position hints when it first takes the window in.
    xcb_map_window(c, window);
    xcb_flush(c);
    // The id is printed only after the flush, so a test that reads it can already address the
    // window on the server.
    std::printf("%u\n", window);
    std::fflush(stdout);

    // The handler accepts every event, so only closing standard input or a broken connection ends
    // the client.
    tarvex::testing::serve_until_stdin_closes(c, [](const xcb_generic_event_t&) { return true; });
    xcb_disconnect(c);
    return 0;
}
