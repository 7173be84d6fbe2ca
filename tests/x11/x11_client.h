// What the tests' small X clients (a stand-in window, another program's clipboard) share.
#pragma once

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace tarvex::testing {

inline xcb_atom_t intern_atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Hands each X event to `on_event` until it returns false, standard input closes (the
// test is done with the client) or the connection breaks. `wait_ms` says how long to
// wait for the next event at most (-1: as long as it takes); `on_wake` runs after every
// wait, an event or not.
template <class OnEvent, class WaitMs, class OnWake>
void serve_until_stdin_closes(xcb_connection_t* c, OnEvent on_event, WaitMs wait_ms,
                              OnWake on_wake) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    for (;;) {
        const int woken = poll(fds, 2, wait_ms());
        on_wake();
        if (woken > 0 && fds[0].revents) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool go_on = on_event(*event);
            std::free(event);
            if (!go_on)
                return;
        }
        if (xcb_connection_has_error(c))
            return;
    }
}

template <class OnEvent>
void serve_until_stdin_closes(xcb_connection_t* c, OnEvent on_event) {
    serve_until_stdin_closes(
        c, on_event, [] { return -1; }, [] {});
}

}  // namespace tarvex::testing
