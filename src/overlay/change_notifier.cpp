/*
 * Keeps listeners by id under one mutex. A Subscription carries its id and removes it when
 * destroyed or overwritten, and notify calls the listeners in insertion order while holding the
 * lock.
 */
#include "overlay/change_notifier.h"

#include <algorithm>

namespace tarvex {

ChangeNotifier::Subscription& ChangeNotifier::Subscription::operator=(
    Subscription&& other) noexcept {
    if (this != &other) {
        // The old subscription ends before the other's is taken over, and other is emptied so its
        // destructor removes nothing.
        if (notifier_)
            notifier_->unsubscribe(id_);
        notifier_ = std::exchange(other.notifier_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

ChangeNotifier::Subscription::~Subscription() {
    if (notifier_)
        notifier_->unsubscribe(id_);
}

ChangeNotifier::Subscription ChangeNotifier::subscribe(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and only grow, so a removed id is not handed out again.
    const std::uint64_t id = next_id_++;
    listeners_.emplace_back(id, std::move(listener));
    return Subscription(this, id);
}

void ChangeNotifier::notify() {
    std::lock_guard lock(mutex_);
    for (const auto& [id, listener] : listeners_)
        listener();
}

void ChangeNotifier::unsubscribe(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace tarvex
