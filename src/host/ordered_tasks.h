#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/app_host.h"

namespace tarvex {

// Work run on the host's workers one piece at a time, in the order it was handed over:
// for operations whose order is their meaning (the pieces of one file). Copies share
// one order.
class OrderedTasks {
  public:
    explicit OrderedTasks(AppHost& host);
    void run(std::function<void()> work);

  private:
    struct Queue {
        std::mutex mutex;
        std::deque<std::function<void()>> waiting;
        bool running = false;
    };
    static void drain(const std::shared_ptr<Queue>& queue);

    AppHost* host_;
    std::shared_ptr<Queue> queue_;
};

}  // namespace tarvex
