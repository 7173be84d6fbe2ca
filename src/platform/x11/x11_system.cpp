/*
 * Answers the System queries on an X11 desktop by passing each call to free query functions over a
 * connection found for the calling thread. Each object takes its own id from a process-wide
 * counter, and connection() looks up the thread's connection by that id and the display name.
 * Without a connection a query gives its empty answer (0, false, nullopt, an empty list or all
 * keys up); overlay_shows_on_top gives true instead. Window handles are checked against the X id
 * range before being narrowed to xcb_window_t.
 */
#include "platform/x11/x11_system.h"

#include <unistd.h>

#include <atomic>

#include "common/elevated_rights.h"
#include "platform/x11/change_waiter.h"
#include "platform/x11/compositing_queries.h"
#include "platform/x11/connection.h"
#include "platform/x11/cursor_queries.h"
#include "platform/x11/desktop_session.h"
#include "platform/x11/key_queries.h"
#include "platform/x11/monitor_queries.h"
#include "platform/x11/process_queries.h"
#include "platform/x11/window_queries.h"

namespace tarvex::x11 {
namespace {

// Each X11System takes the next value, so objects built in one process get distinct ids for
// connection() to look up by.
std::atomic<std::uint64_t> next_id{1};

// X window ids are 29-bit; anything larger cannot be one of ours.
bool is_window_id(WindowHandle window) {
    // For example 0x20000000 and the empty handle 0 both fail, so such handles get the empty
    // answer without any request to the server.
    return window != 0 && window <= 0x1FFFFFFF;
}

}  // namespace

// The id is taken atomically, so objects may be built on any thread.
X11System::X11System(std::string display, std::optional<DesktopSession> session)
    : id_(next_id++),
      display_(std::move(display)),
      session_(session ? *session : desktop_session_from_environment()) {}

Connection* X11System::connection() {
    return thread_connection(id_, display_);
}

WindowHandle X11System::foreground_window() {
    Connection* c = connection();
    if (!c)
        return 0;
    const WindowHandle window = active_window(*c);
    // Where the desktop is watched, the window in front is watched with it from now on,
    // before anything else is read about it.
    c->follow_front_window(static_cast<xcb_window_t>(window));
    return window;
}

DesktopSession X11System::desktop_session() {
    return session_;
}

// Outside a Wayland session the answer is always true. Under Wayland only a window manager named
// "Weston WM" gives false. Only an answer from a manager is cached: with no connection or no
// manager the result is true but uncached, so a later call asks again.
bool X11System::overlay_shows_on_top() {
    if (session_ != DesktopSession::wayland)
        return true;
    // -1 means not yet known. Two threads racing here both query and store, so the query is only
    // repeated.
    if (const int known = overlay_on_top_.load(); known >= 0)
        return known == 1;
    Connection* c = connection();
    const std::optional<std::string> manager = c ? window_manager_name(*c) : std::nullopt;
    if (!manager)
        return true;
    const bool on_top = *manager != "Weston WM";
    overlay_on_top_.store(on_top ? 1 : 0);
    return on_top;
}

bool X11System::compositing_manager_running() {
    Connection* c = connection();
    return c && x11::compositing_manager_running(*c);
}

bool X11System::window_bypasses_compositing(WindowHandle window) {
    Connection* c = connection();
    return c && is_window_id(window) &&
           x11::window_bypasses_compositing(*c, static_cast<xcb_window_t>(window));
}

bool X11System::window_shapes_supported() {
    Connection* c = connection();
    return c && c->has_shapes();
}

std::uint32_t X11System::window_process_id(WindowHandle window) {
    Connection* c = connection();
    return c && is_window_id(window) ? window_pid(*c, static_cast<xcb_window_t>(window)) : 0;
}

bool X11System::window_minimised(WindowHandle window) {
    Connection* c = connection();
    return c && is_window_id(window) && window_iconic(*c, static_cast<xcb_window_t>(window));
}

std::optional<ScreenRect> X11System::client_rect_on_screen(WindowHandle window) {
    Connection* c = connection();
    if (!c || !is_window_id(window))
        return std::nullopt;
    return client_rect(*c, static_cast<xcb_window_t>(window));
}

std::optional<ScreenRect> X11System::window_rect(WindowHandle window) {
    Connection* c = connection();
    if (!c || !is_window_id(window))
        return std::nullopt;
    return frame_rect(*c, static_cast<xcb_window_t>(window));
}

std::vector<std::optional<MonitorInfo>> X11System::monitors() {
    Connection* c = connection();
    return c ? randr_monitors(*c) : std::vector<std::optional<MonitorInfo>>{};
}

std::optional<std::string> X11System::process_image_path(std::uint32_t pid) {
    return x11::process_image_path(pid);
}

std::vector<TopLevelWindow> X11System::top_level_windows() {
    Connection* c = connection();
    return c ? managed_windows(*c) : std::vector<TopLevelWindow>{};
}

std::uint32_t X11System::current_process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

bool X11System::process_elevated() {
    return holds_elevated_rights();
}

std::optional<bool> X11System::cursor_showing() {
    Connection* c = connection();
    return c ? pointer_visible(*c) : std::nullopt;
}

// With no connection every key reads as up. Without a tracker, the state is read from the server
// on each call. With one, pending events are applied first, so whatever they flag for a resync is
// handled in this same call. The tracker is then reset from the server's keys before the events
// that came meanwhile are applied.
void X11System::read_keys(KeyboardState& state) {
    Connection* c = connection();
    if (!c) {
        state.down.reset();
        return;
    }
    KeyTracker* tracker = c->key_tracker();
    if (!tracker) {
        read_key_state(*c, state);
        return;
    }
    c->read_events();
    if (c->take_key_resync()) {
        tracker->resync(query_raw_keys(*c));
        // Events read while waiting for the answer go on top: each key ends as its
        // last event left it, and a key without events as the server said.
        c->read_events();
    }
    to_keyboard_state(c->key_table(), tracker->take(), state);
    c->take_change(SystemChange::keys);
}

// The waiter gets a function instead of a connection, so each thread that calls it gets that
// thread's own connection. The function holds this, so the X11System must outlive the waiter.
std::unique_ptr<ChangeWaiter> X11System::watch(SystemChange kind) {
    return std::make_unique<X11ChangeWaiter>([this] { return connection(); }, kind);
}

}  // namespace tarvex::x11
