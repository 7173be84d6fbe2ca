/*
 * Runs work on the host's workers one piece at a time in arrival order: run queues the work and
 * starts a drain task only when none runs, and that task empties the shared queue before clearing
 * the flag.
 */
#include "host/ordered_tasks.h"

#include <utility>

namespace tarvex {

OrderedTasks::OrderedTasks(AppHost& host) : host_(&host), queue_(std::make_shared<Queue>()) {}

void OrderedTasks::run(std::function<void()> work) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->waiting.push_back(std::move(work));
        if (std::exchange(queue_->running, true))
            return;
    }
    host_->run_task([queue = queue_] { drain(queue); });
}

void OrderedTasks::drain(const std::shared_ptr<Queue>& queue) {
    while (true) {
        std::function<void()> next;
        {
            std::lock_guard lock(queue->mutex);
            if (queue->waiting.empty()) {
                queue->running = false;
                return;
            }
            next = std::move(queue->waiting.front());
            queue->waiting.pop_front();
        }
        // Called outside the lock, so the work may itself call run, which then only appends.
        next();
    }
}

}  // namespace tarvex
