#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tarvex {

// Starts a detached, named thread (names longer than 15 bytes are cut, as Linux keeps
// them). stack_size 0 keeps the default. Returns false when the thread cannot start.
bool spawn_detached_thread(const std::string& name, std::size_t stack_size,
                           std::function<void()> body);

// Runs body on a new thread with the given stack size and waits for it. Returns false
// when the thread cannot start.
bool run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& body);

}  // namespace tarvex
