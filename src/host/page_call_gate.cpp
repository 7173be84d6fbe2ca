/*
 * Admits page calls against each window's budget and reads their arguments before routing them.
 * admit first checks the call against the window's bound. It then reserves units and one call slot
 * in a per-window tally guarded by a mutex. The Share it returns gives these back once, when the
 * call is answered or when the share is destroyed. pass parses small arguments at once when none
 * of the window's calls is still being read; otherwise it queues the parse on the window's lane
 * and posts the routing back, so calls reach the route in arrival order.
 */
#include "host/page_call_gate.h"

#include <utility>

#include "host/page_call_bound.h"

namespace tarvex {

struct PageCallGate::Share::Budgets {
    struct Held {
        std::size_t units = 0;
        std::size_t calls = 0;
    };
    std::mutex mutex;
    std::map<std::string, Held, std::less<>> by_window;
};

void PageCallGate::Share::give_back() {
    std::lock_guard lock(budgets_->mutex);
    // Answering clears held_, so the destructor that runs afterwards returns nothing a second
    // time.
    if (!std::exchange(held_, false))
        return;
    auto& held = budgets_->by_window[window_];
    held.units -= units_;
    held.calls -= 1;
}

PageCallGate::PageCallGate(AppHost& host, Route route)
    : host_(host), route_(std::move(route)), budgets_(std::make_shared<Share::Budgets>()) {}

std::variant<std::shared_ptr<PageCallGate::Share>, CommandError> PageCallGate::admit(
    const std::string& window, std::size_t units) {
    const std::size_t bound = page_call_bound(window);
    // Checked before the lock, so a call no tally could hold is refused without touching it.
    if (units > bound)
        return CommandError{page_call_too_large_message(window)};
    std::lock_guard lock(budgets_->mutex);
    auto& held = budgets_->by_window[window];
    // For a window other than main holding 900 KiB, a 200 KiB call passes the 1 MiB bound together
    // with them and is refused as busy, though alone it would fit.
    if (held.calls >= kCallsAtOnce || held.units + units > bound)
        return CommandError{page_calls_busy_message(window)};
    held.units += units;
    held.calls += 1;
    return std::shared_ptr<Share>(new Share(budgets_, window, units));
}

namespace {

// The call with its arguments read, or why they cannot be.
std::variant<Invocation, CommandError> read_call(std::string window, std::string name,
                                                 const std::string& args_text,
                                                 std::shared_ptr<const std::string> text) {
    auto parsed = parse_json_document(args_text, kArgumentValueBound);
    if (auto* error = std::get_if<std::string>(&parsed))
        return CommandError{"invalid args for command `" + name + "`: " + *error};
    return Invocation{
        std::move(name),
        std::make_shared<const JsonDocument>(std::get<JsonDocument>(std::move(parsed))),
        std::move(window), std::move(text)};
}

}  // namespace

void PageCallGate::pass(std::shared_ptr<Share> share, std::string window, std::string name,
                        std::string args_text, std::shared_ptr<const std::string> text,
                        Respond respond) {
    Respond answer = [share = std::move(share),
                      respond = std::move(respond)](CommandResult result) {
        share->give_back();
        respond(std::move(result));
    };
    const auto route = [this](std::variant<Invocation, CommandError> call, Respond answer) {
        if (auto* refused = std::get_if<CommandError>(&call))
            answer(std::move(*refused));
        else
            route_(std::get<Invocation>(std::move(call)), std::move(answer));
    };
    auto& lane = lanes_[window];
    if (!lane)
        lane = std::make_shared<Lane>(host_);
    // A small call may skip the lane only when no earlier call is still on the worker; otherwise
    // it would be routed ahead of them.
    if (lane->waiting == 0 && args_text.size() <= kReadAtOnce) {
        route(read_call(std::move(window), std::move(name), args_text, std::move(text)),
              std::move(answer));
        return;
    }
    // Behind the calls read before it, so the window's calls keep their order.
    ++lane->waiting;
    lane->reads.run([this, lane, route, window = std::move(window), name = std::move(name),
                     args_text = std::move(args_text), text = std::move(text),
                     answer = std::move(answer)]() mutable {
        auto call = read_call(std::move(window), std::move(name), args_text, std::move(text));
        host_.post([lane, route, call = std::move(call), answer = std::move(answer)]() mutable {
            // Changed only in tasks posted through the host, as pass reads it, so the count takes
            // no lock.
            --lane->waiting;
            route(std::move(call), std::move(answer));
        });
    });
}

}  // namespace tarvex
