/*
 * Coalesces reads by source. Calls wait in arrival order, and one read at a time runs on a worker
 * for the earliest waiting call's source; every call for that source gets the same result. The
 * running task holds the state by shared_ptr, so the state outlives a read under way.
 */
#include "host/shared_reads.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace tarvex {

struct SharedReads::State {
    AppHost* host;
    std::chrono::milliseconds bound;
    Read read;

    struct Call {
        std::string source;
        Clock::time_point deadline;
        Respond respond;
    };
    std::mutex mutex;
    std::deque<Call> waiting;   // in the order they came
    std::vector<Call> reading;  // answered by the read that runs
    bool running = false;
};

SharedReads::SharedReads(AppHost& host, std::chrono::milliseconds bound, Read read)
    : state_(std::make_shared<State>()) {
    state_->host = &host;
    state_->bound = bound;
    state_->read = std::move(read);
}

void SharedReads::request(std::string source, Respond respond) {
    State::Call call{std::move(source), Clock::now() + state_->bound, std::move(respond)};
    std::lock_guard lock(state_->mutex);
    // A call for the source being read right now joins that read rather than waiting for another.
    if (state_->running && !state_->reading.empty() &&
        state_->reading.front().source == call.source) {
        state_->reading.push_back(std::move(call));
        return;
    }
    state_->waiting.push_back(std::move(call));
    if (!state_->running)
        start_next(state_);
}

// With the lock held: the next read answers every waiting call for the source of the one
// that came first.
void SharedReads::start_next(const std::shared_ptr<State>& state) {
    if (state->waiting.empty()) {
        state->running = false;
        return;
    }
    state->running = true;
    const std::string source = state->waiting.front().source;
    // The read runs against the first call's deadline only; calls joined to it get its result.
    const Clock::time_point deadline = state->waiting.front().deadline;
    // Moves that source's calls forward and keeps the rest in order: A1, B1, A2 becomes A1, A2
    // then B1.
    const auto next =
        std::stable_partition(state->waiting.begin(), state->waiting.end(),
                              [&](const State::Call& c) { return c.source == source; });
    std::move(state->waiting.begin(), next, std::back_inserter(state->reading));
    state->waiting.erase(state->waiting.begin(), next);
    state->host->run_task([state, source, deadline] {
        const CommandResult result = state->read(source, deadline);
        std::vector<State::Call> answered;
        {
            std::lock_guard lock(state->mutex);
            answered.swap(state->reading);
            // The next read starts under the lock before the answers go out, and the callbacks run
            // after it is released.
            start_next(state);
        }
        for (State::Call& call : answered)
            call.respond(result);
    });
}

}  // namespace tarvex
