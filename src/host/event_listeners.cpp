/*
 * Keeps a count for each pair of window label and event. Each add raises the count by one and each
 * remove lowers it, and the pair is erased when its count reaches zero, so wants stays true while
 * any registration is left.
 */
#include "host/event_listeners.h"

namespace tarvex {
namespace {

std::pair<std::string, std::string> key(std::string_view label, std::string_view event) {
    return {std::string(label), std::string(event)};
}

}  // namespace

void EventListeners::add(std::string_view label, std::string_view event) {
    ++counts_[key(label, event)];
}

void EventListeners::remove(std::string_view label, std::string_view event) {
    const auto found = counts_.find(key(label, event));
    // Removing a pair that was never added does nothing.
    if (found == counts_.end())
        return;
    if (--found->second <= 0)
        counts_.erase(found);
}

void EventListeners::clear(std::string_view label) {
    // Drops every event of one window at once, whatever its counts.
    std::erase_if(counts_, [&](const auto& entry) { return entry.first.first == label; });
}

bool EventListeners::wants(std::string_view label, std::string_view event) const {
    return counts_.contains(key(label, event));
}

}  // namespace tarvex
