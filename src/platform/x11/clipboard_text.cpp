/*
 * Reads a selection's text over a connection of its own, following the ICCCM request flow.
 * read_selection_text connects, finds the display's screen and creates a hidden input-only window
 * that receives property changes. A Requestor then gets a server timestamp and asks the owner to
 * convert the selection into a property on that window, first as UTF8_STRING and then as STRING.
 * It reads the property whole or piece by piece (INCR), and every wait shares one deadline. The
 * window goes with the connection, which the unique_ptr disconnects on every return.
 */
#include "platform/x11/clipboard_text.h"

#include "platform/x11/connection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace tarvex::x11 {
namespace {

// What the clipboard's text is asked for and arrives on.
class Requestor {
    using Clock = std::chrono::steady_clock;

  public:
    // Each intern is its own round trip. An atom the server fails to intern stays XCB_ATOM_NONE.
    // PRIMARY is predefined, so it needs no request.
    Requestor(xcb_connection_t* connection, xcb_window_t window, Selection selection,
              std::size_t limit, Clock::time_point deadline)
        : c_(connection), window_(window), limit_(limit), deadline_(deadline) {
        selection_ =
            selection == Selection::primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : intern("CLIPBOARD");
        utf8_ = intern("UTF8_STRING");
        incr_ = intern("INCR");
        property_ = intern("_TARVEX_CLIPBOARD");
    }

    // The server's time now, from a change to a property of our own window, as ICCCM
    // asks of a request for a selection.
    std::optional<xcb_timestamp_t> server_time() {
        // Appending zero bytes leaves the property as it was, but the server still sends a
        // PropertyNotify, and that event's time field is the server time.
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, "");
        xcb_flush(c_);
        auto event = wait_for([&](const xcb_generic_event_t& e) {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            // Masking with 0x7f clears the high bit that marks events sent by other clients, so
            // both kinds match.
            return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify.window == window_ &&
                   notify.atom == XCB_ATOM_WM_NAME;
        });
        if (!event)
            return std::nullopt;
        return reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
    }

    // Example: an owner offering only STRING answers the UTF8_STRING request with property None
    // (no_text), so the loop asks for STRING. Any other result, text or another miss, ends the
    // loop at once, so too_long or no_answer on UTF8_STRING is not retried as STRING.
    std::variant<ClipboardBytes, ClipboardMiss> read(xcb_timestamp_t time) {
        for (const xcb_atom_t target : {utf8_, xcb_atom_t(XCB_ATOM_STRING)}) {
            auto answer = convert(target, time);
            if (!std::holds_alternative<ClipboardMiss>(answer) ||
                std::get<ClipboardMiss>(answer) != ClipboardMiss::no_text) {
                return answer;
            }
        }
        return ClipboardMiss::no_text;
    }

  private:
    xcb_atom_t intern(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event `wanted` accepts, others dropped; nothing once the deadline passes or
    // the connection breaks.
    Reply<xcb_generic_event_t> wait_for(
        const std::function<bool(const xcb_generic_event_t&)>& wanted) {
        while (!xcb_connection_has_error(c_)) {
            // Everything already queued is drained before sleeping. Events that are not wanted are
            // freed and lost, so waits for different events must not overlap.
            while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
                if (wanted(*event))
                    return event;
            }
            // The remaining time is truncated to whole milliseconds, so less than 1 ms left counts
            // as 0 and ends the wait.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0)
                return nullptr;
            // The extra millisecond covers the fraction lost to truncation: 3.7 ms left polls for
            // up to 4 ms. The poll result is ignored, and the loop rechecks the connection and the
            // queue.
            pollfd socket{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&socket, 1, static_cast<int>(left.count()) + 1);
        }
        return nullptr;
    }

    // The property's type and length in bytes, read without its value.
    Reply<xcb_get_property_reply_t> look(bool remove, std::uint32_t words = 0) {
        // With words = 0 the reply carries no value, and bytes_after holds the whole length. The
        // server deletes the property only when the reply took all of it.
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
            c_,
            xcb_get_property(c_, remove, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
            nullptr));
    }

    std::string value_of(const xcb_get_property_reply_t& reply) {
        return std::string(static_cast<const char*>(xcb_get_property_value(&reply)),
                           static_cast<std::size_t>(xcb_get_property_value_length(&reply)));
    }

    // Takes the whole property, whose length is known to be `bytes`, and deletes it.
    std::optional<std::string> take(std::uint32_t bytes) {
        // Rounds up to 32-bit words: 5 bytes asks for 2. A nonzero bytes_after means the property
        // grew since it was measured, so it is not deleted and the read counts as no answer.
        auto reply = look(true, (bytes + 3) / 4);
        if (!reply || reply->bytes_after != 0)
            return std::nullopt;
        return value_of(*reply);
    }

    // Matches the notice that the owner has written a new INCR piece into our property.
    bool new_value(const xcb_generic_event_t& e) const {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify.window == window_ &&
               notify.atom == property_ && notify.state == XCB_PROPERTY_NEW_VALUE;
    }

    std::variant<ClipboardBytes, ClipboardMiss> convert(xcb_atom_t target, xcb_timestamp_t time) {
        // The owner writes its answer into property_ on our window and sends SelectionNotify. With
        // no owner, the server sends that notify itself, with property None.
        xcb_convert_selection(c_, window_, selection_, target, property_, time);
        xcb_flush(c_);
        auto event = wait_for([&](const xcb_generic_event_t& e) {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                   notify.requestor == window_ && notify.selection == selection_;
        });
        if (!event)
            return ClipboardMiss::no_answer;
        // None means the owner refused this target or nobody owns the selection.
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property ==
            XCB_ATOM_NONE) {
            return ClipboardMiss::no_text;
        }
        // Only the header is read, to learn the type and size before any bytes cross.
        auto head = look(false);
        if (!head)
            return ClipboardMiss::no_answer;
        // INCR means the value is only a lower bound on the size, and the text follows in pieces.
        if (head->type == incr_)
            return incrementally();
        const std::uint32_t bytes = head->bytes_after;
        // A reply in another type is removed so that it does not linger on our window.
        if (head->type != utf8_ && head->type != XCB_ATOM_STRING) {
            xcb_delete_property(c_, window_, property_);
            return ClipboardMiss::no_text;
        }
        const auto encoding =
            head->type == utf8_ ? ClipboardEncoding::utf8 : ClipboardEncoding::latin1;
        // The size is checked before the value is fetched, so an oversized text is never
        // transferred.
        if (bytes > limit_) {
            // The owner's copy stays with the X server, which frees it now.
            xcb_delete_property(c_, window_, property_);
            xcb_flush(c_);
            return ClipboardMiss::too_long;
        }
        auto text = take(bytes);
        if (!text)
            return ClipboardMiss::no_answer;
        return ClipboardBytes{std::move(*text), encoding};
    }

    // The owner hands a long text over piece by piece, each once the last is taken. A text
    // it announces as too long, or that grows too long, is left there: the owner waits on
    // in vain until it gives up, and nothing more crosses.
    std::variant<ClipboardBytes, ClipboardMiss> incrementally() {
        // Reads one 32-bit word, the owner's size announcement. A malformed announcement skips
        // this check, and the per-piece limit below still applies.
        auto announced = look(false, 1);
        if (announced && announced->format == 32 &&
            xcb_get_property_value_length(announced.get()) >= 4) {
            std::uint32_t at_least = 0;
            std::memcpy(&at_least, xcb_get_property_value(announced.get()), sizeof at_least);
            if (at_least > limit_)
                return ClipboardMiss::too_long;
        }
        ClipboardBytes text;
        std::optional<xcb_atom_t> type;
        // Deleting the INCR property tells the owner to write the first piece. Each piece then
        // arrives as a NewValue notification.
        xcb_delete_property(c_, window_, property_);
        xcb_flush(c_);
        while (true) {
            if (!wait_for([&](const xcb_generic_event_t& e) { return new_value(e); })) {
                return ClipboardMiss::no_answer;
            }
            auto piece = look(false);
            if (!piece)
                return ClipboardMiss::no_answer;
            const std::uint32_t bytes = piece->bytes_after;
            // A zero-length piece ends the transfer. Deleting it confirms receipt to the owner.
            if (bytes == 0) {
                xcb_delete_property(c_, window_, property_);
                xcb_flush(c_);
                break;
            }
            // Written as a subtraction so that no sum can overflow. text never exceeds limit_, so
            // it cannot underflow. Example: limit 100 with 90 taken refuses a piece of 20, since
            // 20 > 10.
            if (bytes > limit_ - text.bytes.size())
                return ClipboardMiss::too_long;
            // Only the type of the last nonempty piece decides the encoding.
            type = piece->type;
            auto taken = take(bytes);
            // take deleted the piece. Flushing sends that delete, which asks the owner for the
            // next piece.
            xcb_flush(c_);
            if (!taken)
                return ClipboardMiss::no_answer;
            text.bytes += *taken;
        }
        // When no piece arrived, type stays empty and the result is an empty UTF-8 text.
        if (type && *type != utf8_ && *type != XCB_ATOM_STRING)
            return ClipboardMiss::no_text;
        // An empty optional compares unequal to STRING, so it falls to UTF-8.
        text.encoding =
            type == XCB_ATOM_STRING ? ClipboardEncoding::latin1 : ClipboardEncoding::utf8;
        return text;
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
    std::size_t limit_;
    // One deadline shared by every wait of this request, however many pieces arrive.
    Clock::time_point deadline_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
};

// Disconnecting also destroys the requestor window created on this connection.
struct ClipboardDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

}  // namespace

std::variant<ClipboardBytes, ClipboardMiss> read_selection_text(
    const std::string& display, Selection selection, std::size_t limit,
    std::chrono::steady_clock::time_point deadline) {
    int screen_number = 0;
    // xcb_connect returns a connection object even when it fails, so the error state is checked
    // rather than null, and the deleter always has something to disconnect.
    const std::unique_ptr<xcb_connection_t, ClipboardDisconnect> connection(
        xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return ClipboardMiss::no_display;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen number taken from the display name. Running out of screens counts as no
    // display.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return ClipboardMiss::no_display;

    // A window of its own to receive the text on, never shown; it goes with the connection.
    const xcb_window_t window = xcb_generate_id(c);
    // This mask is what delivers the PropertyNotify events that server_time and the INCR loop wait
    // on.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screens.data->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    // The window creation is not flushed here. server_time's flush sends it ahead of the property
    // change, in order.
    Requestor requestor(c, window, selection, limit, deadline);
    const auto time = requestor.server_time();
    if (!time)
        return ClipboardMiss::no_answer;
    return requestor.read(*time);
}

}  // namespace tarvex::x11
