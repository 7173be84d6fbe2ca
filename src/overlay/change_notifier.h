#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvex {

// Tells the threads that follow the shared overlay state that it changed, so that they
// can sleep until it does. Listeners run on the thread that made the change, after it
// released the state's locks; they must return at once and never call back in here.
class ChangeNotifier {
  public:
    // Ends its listener's subscription when dropped.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept
            : notifier_(std::exchange(other.notifier_, nullptr)), id_(other.id_) {}
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

      private:
        friend class ChangeNotifier;
        Subscription(ChangeNotifier* notifier, std::uint64_t id) : notifier_(notifier), id_(id) {}
        ChangeNotifier* notifier_ = nullptr;
        std::uint64_t id_ = 0;
    };

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    [[nodiscard]] Subscription subscribe(std::function<void()> listener);
    // Calls every listener.
    void notify();

  private:
    void unsubscribe(std::uint64_t id);

    // Held while listeners run, so that none runs once its subscription has ended.
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> listeners_;
    std::uint64_t next_id_ = 1;
};

}  // namespace tarvex
