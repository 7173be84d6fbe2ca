#pragma once

#include <chrono>
#include <functional>

namespace tarvex::gtk {

// Queues work on the GLib main context (the GTK event-loop thread) from any thread and
// returns at once. Always queued, never run inline: callers may hold their own state.
void post_to_main(std::function<void()> work);

// The same, ahead of everything queued at the default priority.
void post_to_main_first(std::function<void()> work);

// The same once `delay` has passed.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work);

}  // namespace tarvex::gtk
