#pragma once

#include <functional>

#include "files/unique_fd.h"
#include "platform/system.h"

namespace tarvex::x11 {

class Connection;

// Sleeps on the calling thread's X connection until the server reports a change of
// the watched kind, or another thread wakes it through an event descriptor.
class X11ChangeWaiter final : public ChangeWaiter {
  public:
    // `connection` gives the calling thread's connection, or nothing while the server
    // cannot be reached.
    X11ChangeWaiter(std::function<Connection*()> connection, SystemChange kind);

    bool reporting() override;
    bool wait(std::optional<Clock::time_point> deadline) override;
    void wake() override;

  private:
    // The connection, when it reports the kind.
    Connection* watching();

    std::function<Connection*()> connection_;
    SystemChange kind_;
    UniqueFd wake_fd_;
};

}  // namespace tarvex::x11
