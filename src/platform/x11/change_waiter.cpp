#include "platform/x11/change_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

#include "platform/x11/connection.h"

namespace tarvex::x11 {

X11ChangeWaiter::X11ChangeWaiter(std::function<Connection*()> connection, SystemChange kind)
    : connection_(std::move(connection)),
      kind_(kind),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Connection* X11ChangeWaiter::watching() {
    Connection* c = connection_();
    return c && !c->broken() && c->watch(kind_) ? c : nullptr;
}

bool X11ChangeWaiter::reporting() {
    return watching() != nullptr;
}

bool X11ChangeWaiter::wait(std::optional<Clock::time_point> deadline) {
    bool changed = true;
    Connection* const first = watching();
    for (;;) {
        Connection* c = watching();
        if (c) {
            // Events the last requests brought along are already read; the socket is
            // read only when poll() says there is something.
            c->read_queued_events();
            if (c->take_change(kind_))
                break;
            xcb_flush(c->get());
        } else if (!deadline) {
            // Nothing from the server can end this wait: the caller polls instead.
            break;
        }
        int timeout_ms = -1;
        if (deadline) {
            const Clock::duration left = *deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                // A connection lost meanwhile may have hidden a change.
                changed = c == nullptr || c != first;
                break;
            }
            timeout_ms =
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        pollfd ready[2] = {{wake_fd_.get(), POLLIN, 0},
                           {c ? xcb_get_file_descriptor(c->get()) : -1, POLLIN, 0}};
        const int count = ::poll(ready, c ? 2 : 1, timeout_ms);
        if (count < 0 && errno != EINTR)
            break;
        if (ready[0].revents & POLLIN) {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake_fd_.get(), &wakes, sizeof wakes);
            break;
        }
        if (c && ready[1].revents != 0)
            c->read_events();
        // Otherwise the deadline (or a signal): the next round ends the wait.
    }
    // Whatever woke the thread, the keys it reads next start from the server's answer,
    // so an event lost on the way cannot leave a key down for good.
    if (kind_ == SystemChange::keys) {
        if (Connection* c = watching())
            c->request_key_resync();
    }
    return changed;
}

void X11ChangeWaiter::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_.get(), &one, sizeof one);
}

}  // namespace tarvex::x11
