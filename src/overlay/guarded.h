#pragma once

#include <mutex>
#include <utility>

namespace tarvex {

// A value behind a mutex that remembers a failed update. When code holding the lock
// throws, the value may be half-changed, so the lock is marked broken for the rest of
// the process and every later access is refused; callers then use their fallback.
template <class T>
class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Runs fn(value) under the lock. Returns false, without running fn, when the
    // lock is broken. If fn throws, the lock becomes broken and the exception goes on.
    template <class F>
    bool with(F&& fn) {
        std::lock_guard lock(mutex_);
        if (broken_)
            return false;
        try {
            std::forward<F>(fn)(value_);
        } catch (...) {
            broken_ = true;
            throw;
        }
        return true;
    }

    bool broken() const {
        std::lock_guard lock(mutex_);
        return broken_;
    }

  private:
    mutable std::mutex mutex_;
    bool broken_ = false;
    T value_{};
};

}  // namespace tarvex
