// Another program's copy, for the desktop tests: owns the clipboard with the given text,
// answering as a plain X client does (a Tk program offers UTF8_STRING and STRING), until
// standard input closes or another program takes the clipboard.
//   ClipboardOwner TEXT [--latin1-only]
// With --latin1-only it offers only STRING, the text converted to Latin-1, as old
// programs do.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "x11/x11_client.h"

namespace {

// Characters past Latin-1 become '?': STRING has no way to carry them.
std::string to_latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            i += 1;
        } else if ((byte & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
            const unsigned code = ((byte & 0x1fu) << 6) | (utf8[i + 1] & 0x3fu);
            out += code <= 0xff ? static_cast<char>(code) : '?';
            i += 2;
        } else {
            out += '?';
            i += 1;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xc0) == 0x80)
                i += 1;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ClipboardOwner TEXT [--latin1-only]\n");
        return 2;
    }
    const std::string text = argv[1];
    const bool latin1_only = argc > 2 && std::strcmp(argv[2], "--latin1-only") == 0;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto atom = [&](const char* name) { return tarvex::testing::intern_atom(c, name); };
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const xcb_atom_t string = XCB_ATOM_STRING;

    // An unmapped window of its own to own the selection with.
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    // A time from the server, as ICCCM asks of an owner, taken from a property change.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        "");
    xcb_flush(c);
    xcb_timestamp_t owned_since = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (property)
            owned_since = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (property)
            break;
    }
    xcb_set_selection_owner(c, window, clipboard, owned_since);
    xcb_flush(c);

    std::vector<xcb_atom_t> offered = {targets, string};
    if (!latin1_only)
        offered.insert(offered.begin() + 1, utf8);
    tarvex::testing::serve_until_stdin_closes(c, [&](const xcb_generic_event_t& event) {
        const auto type = event.response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR)
            return false;  // another program took the clipboard
        if (type != XCB_SELECTION_REQUEST)
            return true;
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        // An old requester names no property: the target is used instead.
        const xcb_atom_t property =
            request.property == XCB_NONE ? request.target : request.property;
        bool answered = true;
        if (request.target == targets) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<uint32_t>(offered.size()),
                                offered.data());
        } else if (request.target == utf8 && !latin1_only) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                static_cast<uint32_t>(text.size()), text.data());
        } else if (request.target == string) {
            const std::string latin1 = to_latin1(text);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, string, 8,
                                static_cast<uint32_t>(latin1.size()), latin1.data());
        } else {
            answered = false;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered ? property : XCB_NONE;
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c);
        return true;
    });
    xcb_disconnect(c);
    return 0;
}
