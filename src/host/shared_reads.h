#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/dispatcher.h"
#include "platform/app_host.h"

namespace tarvex {

// Reads of something outside the program that answers when it likes (another program's
// selection), made one at a time on the host's workers: a burst of calls takes one
// worker and whatever one read holds (a connection to the display), never one each.
// A call that comes while a read of the same source runs is answered by that read; one
// for another source waits its turn. Each read is given the deadline of the earliest
// call it answers, `bound` after that call came, so no call waits past its own bound
// however the source behaves.
class SharedReads {
  public:
    using Clock = std::chrono::steady_clock;
    // Reads `source`, giving up at the deadline; runs on a worker.
    using Read = std::function<CommandResult(const std::string& source, Clock::time_point)>;

    SharedReads(AppHost& host, std::chrono::milliseconds bound, Read read);

    void request(std::string source, Respond respond);

  private:
    struct State;
    static void start_next(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace tarvex
