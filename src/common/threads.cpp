/*
 * Starts threads through pthreads so that a stack size can be chosen. The name and body reach the
 * new thread in a heap ThreadStart, which thread_entry owns once pthread_create succeeds;
 * spawn_detached_thread then detaches the thread, and run_on_thread_with_stack joins it.
 */
#include "common/threads.h"

#include <pthread.h>

#include <memory>

namespace tarvex {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_entry(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    if (!start->name.empty()) {
        // Linux allows 16 bytes including the terminating NUL, and pthread_setname_np refuses a
        // longer name rather than cutting it.
        pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    }
    start->body();
    return nullptr;
}

// Creates the thread; on success the thread owns `start`.
bool create_thread(pthread_t& thread, std::size_t stack_size, std::unique_ptr<ThreadStart> start) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool ok = stack_size == 0 || pthread_attr_setstacksize(&attributes, stack_size) == 0;
    if (ok) {
        ok = pthread_create(&thread, &attributes, thread_entry, start.get()) == 0;
        // Released only after a successful start; on failure the unique_ptr still owns the record
        // and frees it.
        if (ok)
            start.release();
    }
    pthread_attr_destroy(&attributes);
    return ok;
}

}  // namespace

bool spawn_detached_thread(const std::string& name, std::size_t stack_size,
                           std::function<void()> body) {
    pthread_t thread;
    if (!create_thread(thread, stack_size,
                       std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)}))) {
        return false;
    }
    pthread_detach(thread);
    return true;
}

bool run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& body) {
    pthread_t thread;
    if (!create_thread(thread, stack_size, std::make_unique<ThreadStart>(ThreadStart{{}, body}))) {
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

}  // namespace tarvex
