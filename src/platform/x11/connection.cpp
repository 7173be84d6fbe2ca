/*
 * Opens and owns one XCB connection per thread and owner. It caches the root window, screen size,
 * EWMH and named atoms, and which extensions and versions the server offers. open sends all atom
 * requests before collecting any reply, then query_extensions sets the has_* flags. watch selects
 * raw key or desktop events once per kind. read_events and read_queued_events pass each event
 * through handle_event to the trackers, whose change flags take_change clears. thread_connection
 * keeps a connection in a thread_local slot, replaced when the owner changes or it breaks, and
 * retries a failed open no sooner than a second later.
 */
#include "platform/x11/connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/x11/key_queries.h"

namespace tarvex::x11 {

void FreeDeleter::operator()(void* p) const {
    std::free(p);
}

std::unique_ptr<Connection> Connection::open(const std::string& display) {
    int screen_number = 0;
    xcb_connection_t* raw =
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
    // connection_ is set before any check, so each early nullptr return destroys the object and
    // its destructor disconnects raw.
    auto connection = std::make_unique<Connection>(Key{});
    connection->connection_ = raw;
    if (xcb_connection_has_error(raw))
        return nullptr;

    // Walks to the screen the display name chose. A number beyond the last screen fails the open.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(raw));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return nullptr;
    connection->root_ = screens.data->root;
    connection->screen_width_ = screens.data->width_in_pixels;
    connection->screen_height_ = screens.data->height_in_pixels;

    // The EWMH requests and the named-atom requests all go out before any reply is awaited, so
    // together they take one round trip.
    xcb_intern_atom_cookie_t* ewmh_cookies = xcb_ewmh_init_atoms(raw, &connection->ewmh_);
    // The selection name carries the screen number: screen 1 gives _NET_WM_CM_S1. atom_names and
    // atoms pair up by index.
    const std::string atom_names[] = {"WM_STATE", "_NET_WM_CM_S" + std::to_string(screen_number),
                                      "_NET_WM_BYPASS_COMPOSITOR", "_KDE_NET_WM_BLOCK_COMPOSITING"};
    xcb_atom_t* const atoms[] = {&connection->wm_state_, &connection->compositing_manager_,
                                 &connection->bypass_compositor_, &connection->block_compositing_};
    std::vector<xcb_intern_atom_cookie_t> atom_cookies;
    for (const std::string& name : atom_names) {
        atom_cookies.push_back(
            xcb_intern_atom(raw, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    }
    // ewmh_ready_ also tells the destructor whether there is EWMH state to wipe.
    connection->ewmh_ready_ =
        xcb_ewmh_init_atoms_replies(&connection->ewmh_, ewmh_cookies, nullptr);
    for (std::size_t i = 0; i < atom_cookies.size(); ++i) {
        // A failed intern leaves its atom as XCB_ATOM_NONE, which compositing_manager_running
        // checks for.
        if (Reply<xcb_intern_atom_reply_t> atom{
                xcb_intern_atom_reply(raw, atom_cookies[i], nullptr)})
            *atoms[i] = atom->atom;
    }
    if (!connection->ewmh_ready_)
        return nullptr;
    connection->query_extensions();
    if (connection->broken())
        return nullptr;
    return connection;
}

// Each extension must be told which version the client speaks before its newer
// requests work. The presence queries go out together, then the version queries: two
// round trips in all.
void Connection::query_extensions() {
    // The prefetch sends every QueryExtension without waiting. present() then reads the cached
    // replies. SHAPE is asked for by name, and its reply is collected later.
    for (xcb_extension_t* extension : {&xcb_res_id, &xcb_randr_id, &xcb_xfixes_id, &xcb_input_id})
        xcb_prefetch_extension_data(connection_, extension);
    const auto present = [&](xcb_extension_t* extension) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection_, extension);
        return data && data->present;
    };
    const char shape_name[] = "SHAPE";
    const xcb_query_extension_cookie_t shape_cookie =
        xcb_query_extension(connection_, sizeof shape_name - 1, shape_name);
    const bool res = present(&xcb_res_id);
    const bool randr = present(&xcb_randr_id);
    const bool xfixes = present(&xcb_xfixes_id);
    const bool xinput = present(&xcb_input_id);

    xcb_res_query_version_cookie_t res_cookie{};
    xcb_randr_query_version_cookie_t randr_cookie{};
    xcb_xfixes_query_version_cookie_t xfixes_cookie{};
    xcb_input_xi_query_version_cookie_t xinput_cookie{};
    // Each request states the client's version. The flags below need RES 1.2, RandR 1.5, XFixes 1
    // (cursor image) or 2 (cursor events), and XInput 2.1 (raw events).
    if (res)
        res_cookie = xcb_res_query_version(connection_, 1, 2);
    if (randr)
        randr_cookie = xcb_randr_query_version(connection_, 1, 5);
    if (xfixes)
        xfixes_cookie = xcb_xfixes_query_version(connection_, 4, 0);
    if (xinput)
        xinput_cookie = xcb_input_xi_query_version(connection_, 2, 2);

    if (Reply<xcb_query_extension_reply_t> shape{
            xcb_query_extension_reply(connection_, shape_cookie, nullptr)})
        has_shapes_ = shape->present != 0;
    if (res) {
        Reply<xcb_res_query_version_reply_t> reply{
            xcb_res_query_version_reply(connection_, res_cookie, nullptr)};
        // Example: a server answering RES 1.1 leaves has_client_ids_ false.
        has_client_ids_ = reply && (reply->server_major > 1 ||
                                    (reply->server_major == 1 && reply->server_minor >= 2));
    }
    if (randr) {
        Reply<xcb_randr_query_version_reply_t> reply{
            xcb_randr_query_version_reply(connection_, randr_cookie, nullptr)};
        has_monitors_ = reply && (reply->major_version > 1 ||
                                  (reply->major_version == 1 && reply->minor_version >= 5));
    }
    if (xfixes) {
        Reply<xcb_xfixes_query_version_reply_t> reply{
            xcb_xfixes_query_version_reply(connection_, xfixes_cookie, nullptr)};
        has_cursor_image_ = reply && reply->major_version >= 1;
        has_cursor_events_ = reply && reply->major_version >= 2;
    }
    if (xinput) {
        Reply<xcb_input_xi_query_version_reply_t> reply{
            xcb_input_xi_query_version_reply(connection_, xinput_cookie, nullptr)};
        if (reply && reply->major_version >= 2) {
            // The minor version matters only when the major is 2: 2.0 has no raw events, while 2.1
            // and 3.0 do.
            has_raw_events_ = reply->major_version > 2 || reply->minor_version >= 1;
            // The opcode lets handle_event tell XInput's GenericEvents apart from those of other
            // extensions.
            xinput_opcode_ = xcb_get_extension_data(connection_, &xcb_input_id)->major_opcode;
            Reply<xcb_input_xi_get_client_pointer_reply_t> pointer{
                xcb_input_xi_get_client_pointer_reply(
                    connection_, xcb_input_xi_get_client_pointer(connection_, XCB_NONE), nullptr)};
            // Device 2 is the server's first master pointer when no client pointer is set.
            master_pointer_ = pointer && pointer->set ? pointer->deviceid : 2;
        }
    }
}

Connection::~Connection() {
    // The EWMH state is wiped only if its setup succeeded, and before the connection it was built
    // on closes.
    if (ewmh_ready_)
        xcb_ewmh_connection_wipe(&ewmh_);
    if (connection_)
        xcb_disconnect(connection_);
}

const KeyTable& Connection::key_table() {
    // Built once per connection and kept for the connection's life.
    if (!key_table_)
        key_table_ = build_key_table(connection_);
    return *key_table_;
}

bool Connection::watch(SystemChange kind) {
    switch (kind) {
        case SystemChange::keys:
            if (!key_tracker_) {
                // Fails without XInput 2.1. The message prints once per process, but false returns
                // on every call, so the caller keeps polling.
                if (!select_raw_key_events(*this)) {
                    static std::once_flag said;
                    std::call_once(said, [] {
                        std::fprintf(stderr,
                                     "tarvex: the X server has no XInput 2.1, so hotkeys are "
                                     "read every 4 ms instead of on each key event\n");
                    });
                    return false;
                }
                key_tracker_.emplace();
                // The tracker starts empty, and keys already held before selection sent no events,
                // so the first read takes the server's own state.
                key_resync_ = true;
                // Flushed so the selection reaches the server before the caller sleeps on the
                // socket.
                xcb_flush(connection_);
            }
            return true;
        case SystemChange::desktop:
            // A server that shows the pointer's image but cannot report its changes
            // leaves the watcher to look every period.
            if (has_cursor_image_ && !has_cursor_events_)
                return false;
            if (!desktop_tracker_) {
                desktop_tracker_.emplace();
                desktop_tracker_->select(*this);
                xcb_flush(connection_);
            }
            return true;
    }
    return false;
}

void Connection::read_events() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        handle_event(*event);
        // XCB allocates each event with malloc, so free releases it.
        std::free(event);
    }
}

// Unlike read_events, this touches no socket: it handles events that came in alongside replies,
// which a wait on the socket would miss.
void Connection::read_queued_events() {
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
        handle_event(*event);
        std::free(event);
    }
}

void Connection::handle_event(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    // 0: an error of a request whose reply nobody waits for, such as watching a window
    // that has just gone.
    if (type == 0)
        return;
    // XInput 2 events arrive as GenericEvents carrying the extension's opcode. Others are dropped.
    // The first raw key builds the key table if nothing built it yet.
    if (type == XCB_GE_GENERIC) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (key_tracker_ && generic.extension == xinput_opcode_ &&
            key_tracker_->apply(key_table(),
                                reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event))) {
            key_change_ = true;
        }
        return;
    }
    // Any other event goes to the desktop tracker only while desktop changes are watched.
    if (desktop_tracker_ && desktop_tracker_->apply(*this, event))
        desktop_change_ = true;
}

bool Connection::take_change(SystemChange kind) {
    if (kind == SystemChange::desktop)
        return std::exchange(desktop_change_, false);
    // A press held back by the last read is a change still to be read.
    return std::exchange(key_change_, false) || (key_tracker_ && key_tracker_->pending());
}

void Connection::follow_front_window(xcb_window_t window) {
    if (desktop_tracker_)
        desktop_tracker_->follow(*this, window);
}

namespace {

struct ThreadSlot {
    std::uint64_t owner = 0;
    std::unique_ptr<Connection> connection;
    std::chrono::steady_clock::time_point retry_after{};
};

// Each thread holds its own connection, never shared, destroyed when the thread ends.
thread_local ThreadSlot slot;

constexpr std::chrono::seconds kRetryOpenAfter{1};

}  // namespace

// Example: an open that fails at time t makes every call return nullptr until t plus one second. A
// broken connection is dropped and reopened on the same call, unless that window is still open. A
// new owner drops the previous owner's connection.
Connection* thread_connection(std::uint64_t owner, const std::string& display) {
    if (slot.owner != owner) {
        slot.connection.reset();
        slot.owner = owner;
        slot.retry_after = {};
    }
    if (slot.connection && slot.connection->broken())
        slot.connection.reset();
    if (!slot.connection) {
        const auto now = std::chrono::steady_clock::now();
        if (now < slot.retry_after)
            return nullptr;
        slot.connection = Connection::open(display);
        if (!slot.connection)
            slot.retry_after = now + kRetryOpenAfter;
    }
    return slot.connection.get();
}

}  // namespace tarvex::x11
