/*
 * Decides which X events mean the desktop changed. select subscribes the root window to property
 * and structure events, plus RandR and XFixes notifications where the server has them. follow
 * moves the per-window watching onto the active client window and its frame. apply judges each
 * event. DesktopTracker keeps client_ and frame_ between calls. apply clears both on a reparent or
 * destroy, so the next follow call selects events afresh instead of returning early.
 */
#include "platform/x11/desktop_events.h"

#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include "platform/x11/connection.h"

namespace tarvex::x11 {
namespace {

constexpr std::uint32_t kClientEvents =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// The root's child that holds the window: its frame under a reparenting window manager.
xcb_window_t top_level_of(Connection& c, xcb_window_t window) {
    // Climbs at most 16 levels, one round trip each. Deeper nesting, or a window that is gone,
    // gives XCB_NONE.
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), window), nullptr)};
        if (!tree || tree->parent == XCB_NONE)
            return XCB_NONE;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

// Extension events are numbered from the extension's first_event. 0 means the extension is absent,
// and apply then matches none of its events.
std::uint8_t first_event_of(Connection& c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c.get(), extension);
    return data && data->present ? data->first_event : 0;
}

}  // namespace

void DesktopTracker::select(Connection& c) {
    watch_window(c, c.root(), XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    if (c.has_monitors()) {
        xcb_randr_select_input(c.get(), c.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    if (c.has_cursor_events()) {
        xcb_xfixes_select_cursor_input(c.get(), c.root(),
                                       XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        // A compositing manager starting or ending.
        xcb_xfixes_select_selection_input(
            c.get(), c.root(), c.compositing_manager_atom(),
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
}

void DesktopTracker::watch_window(Connection& c, xcb_window_t window, std::uint32_t mask) {
    // Selections are per client: this touches no other program's view of the window.
    // A window that is already gone answers with an error event, which is ignored.
    xcb_change_window_attributes(c.get(), window, XCB_CW_EVENT_MASK, &mask);
}

void DesktopTracker::follow(Connection& c, xcb_window_t window) {
    // The same window again sends no requests.
    if (window == client_)
        return;
    // The old windows' masks are set to 0 so that their events stop.
    if (client_ != XCB_NONE)
        watch_window(c, client_, 0);
    if (frame_ != XCB_NONE && frame_ != client_)
        watch_window(c, frame_, 0);
    client_ = window;
    frame_ = XCB_NONE;
    if (window == XCB_NONE)
        return;
    // The client's properties and structure are watched. The frame gets structure events only, for
    // moves and resizes done by the window manager.
    watch_window(c, window, kClientEvents);
    frame_ = top_level_of(c, window);
    if (frame_ != XCB_NONE && frame_ != window)
        watch_window(c, frame_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

bool DesktopTracker::apply(Connection& c, const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            xcb_ewmh_connection_t& ewmh = c.ewmh();
            // On the root, only a change of the active window or of the client list counts.
            if (e.window == c.root())
                return e.atom == ewmh._NET_ACTIVE_WINDOW || e.atom == ewmh._NET_CLIENT_LIST;
            // Titles and the like change often and tell nothing about place or state.
            return e.window == client_ &&
                   (e.atom == ewmh._NET_WM_STATE || e.atom == c.wm_state_atom() ||
                    e.atom == ewmh._NET_FRAME_EXTENTS || e.atom == c.bypass_compositor_atom() ||
                    e.atom == c.block_compositing_atom());
        }
        case XCB_CONFIGURE_NOTIFY:
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
            return true;
        case XCB_REPARENT_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            // The client has a new frame, or is gone: followed afresh at the next probe.
            client_ = XCB_NONE;
            frame_ = XCB_NONE;
            return true;
        default:
            break;
    }
    // RandR codes are offsets from its first event. RRNotify covers CRTC and output changes.
    if (const std::uint8_t randr = first_event_of(c, &xcb_randr_id);
        randr != 0 &&
        (type == randr + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randr + XCB_RANDR_NOTIFY)) {
        return true;
    }
    const std::uint8_t xfixes = first_event_of(c, &xcb_xfixes_id);
    // Cursor image changes and changes of the compositing manager selection's owner, as select
    // asked for.
    return xfixes != 0 && (type == xfixes + XCB_XFIXES_CURSOR_NOTIFY ||
                           type == xfixes + XCB_XFIXES_SELECTION_NOTIFY);
}

}  // namespace tarvex::x11
