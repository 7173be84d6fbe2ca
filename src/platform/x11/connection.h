#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/system.h"
#include "platform/x11/desktop_events.h"
#include "platform/x11/key_table.h"
#include "platform/x11/key_tracker.h"

namespace tarvex::x11 {

// One thread's connection to the X server, with the atoms and extensions the queries
// use. XCB reports a broken connection as a state rather than ending the process; a
// broken one is dropped and a new one opened on a later call.
class Connection {
  public:
    // Nothing when the server cannot be reached. An empty display name means $DISPLAY.
    static std::unique_ptr<Connection> open(const std::string& display);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_ewmh_connection_t& ewmh() { return ewmh_; }
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

    xcb_atom_t wm_state_atom() const { return wm_state_; }
    // The screen's compositing manager selection (_NET_WM_CM_S<screen>) and the
    // properties by which a window asks a compositing manager to stop blending.
    xcb_atom_t compositing_manager_atom() const { return compositing_manager_; }
    xcb_atom_t bypass_compositor_atom() const { return bypass_compositor_; }
    xcb_atom_t block_compositing_atom() const { return block_compositing_; }
    // The X Shape extension, which cuts a window to any shape.
    bool has_shapes() const { return has_shapes_; }
    bool has_client_ids() const { return has_client_ids_; }
    bool has_monitors() const { return has_monitors_; }
    bool has_cursor_image() const { return has_cursor_image_; }
    // The master pointer to read buttons from, when XInput 2 is there (it reports every
    // button, the core protocol only the first five).
    std::optional<std::uint16_t> master_pointer() const { return master_pointer_; }
    std::uint16_t screen_width() const { return screen_width_; }
    std::uint16_t screen_height() const { return screen_height_; }

    // XInput 2.1 or later, whose raw events reach a client whoever grabbed the device.
    bool has_raw_events() const { return has_raw_events_; }
    bool has_cursor_events() const { return has_cursor_events_; }

    // Virtual-key codes to keycodes and buttons, built on first use.
    const KeyTable& key_table();

    // Changes reported as events. Once a kind is watched, this connection selects its
    // events and keeps what they tell; false when the server cannot report the kind.
    bool watch(SystemChange kind);
    // Reads the events that have arrived, without waiting.
    void read_events();
    // Handles the events already read from the socket (with replies), reading nothing.
    void read_queued_events();
    // Whether a change of this kind arrived since the last call.
    bool take_change(SystemChange kind);
    // The key state kept from raw events; nothing unless keys are watched.
    KeyTracker* key_tracker() { return key_tracker_ ? &*key_tracker_ : nullptr; }
    // Asks the next read of the keys to start from the server's own answer.
    void request_key_resync() { key_resync_ = true; }
    bool take_key_resync() { return std::exchange(key_resync_, false); }
    // Where desktop changes are watched: follow this window as the active one.
    void follow_front_window(xcb_window_t window);

  private:
    // Only open() makes connections; the key keeps the constructor usable by make_unique.
    struct Key {};

  public:
    explicit Connection(Key) {}

  private:
    void query_extensions();
    void handle_event(const xcb_generic_event_t& event);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint16_t screen_width_ = 0;
    std::uint16_t screen_height_ = 0;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmh_ready_ = false;
    xcb_atom_t wm_state_ = XCB_ATOM_NONE;
    xcb_atom_t compositing_manager_ = XCB_ATOM_NONE;
    xcb_atom_t bypass_compositor_ = XCB_ATOM_NONE;
    xcb_atom_t block_compositing_ = XCB_ATOM_NONE;
    bool has_shapes_ = false;
    bool has_client_ids_ = false;
    bool has_monitors_ = false;
    bool has_cursor_image_ = false;
    bool has_cursor_events_ = false;
    bool has_raw_events_ = false;
    std::uint8_t xinput_opcode_ = 0;
    std::optional<std::uint16_t> master_pointer_;
    std::optional<KeyTable> key_table_;

    std::optional<KeyTracker> key_tracker_;
    std::optional<DesktopTracker> desktop_tracker_;
    bool key_change_ = false;
    bool desktop_change_ = false;
    bool key_resync_ = false;
};

// The calling thread's connection for one owner (one X11System), opened on first use
// and reopened after it broke; opening is retried at most once a second. Nothing while
// no connection can be had.
Connection* thread_connection(std::uint64_t owner, const std::string& display);

// A reply owned by a unique_ptr, freed with free() as XCB requires.
struct FreeDeleter {
    void operator()(void* p) const;
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace tarvex::x11
