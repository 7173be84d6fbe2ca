// Nanoseconds per hotkey-poller tick on the fake system with 20 bound codes and nothing
// pressed, and heap allocations per tick in that steady state.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench_config.h"
#include "fakes/fake_arcade.h"
#include "fakes/fake_system.h"
#include "fakes/recording_host.h"
#include "input/hotkey_poller.h"

namespace {
std::atomic<long> allocations{0};
}

// Counting replacements of the global allocation functions; they pair malloc with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

int main() {
    using namespace tarvex;
    testing::FakeSystem system;
    system.own_pid = 1;
    system.image_paths[2] = "C:\\Games\\Some Game\\Game.exe";
    system.put_in_front(50, 2, ScreenRect{0, 0, 1920, 1080});
    testing::RecordingEventSink events;
    testing::RecordingWindowOps windows;
    testing::FakeArcade arcade;
    Overlay overlay;
    replace_overlay_config(overlay, bench::twenty_bindings());

    PollClock::time_point now{};
    HotkeyPoller poller(overlay, system, events, windows, arcade, now);
    // Warm up: the first ticks take the snapshot and meet every code once.
    for (int i = 0; i < 1000; ++i)
        poller.tick(now += std::chrono::milliseconds(4));

    constexpr int kTicks = 2'000'000;
    const long allocations_before = allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i)
        poller.tick(now += std::chrono::milliseconds(4));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long allocated = allocations.load() - allocations_before;

    const double ns = std::chrono::duration<double, std::nano>(elapsed).count() / kTicks;
    std::printf("poller tick on the fake, 20 bindings, nothing pressed: %.1f ns/tick\n", ns);
    std::printf("heap allocations per tick in the steady state: %.4f\n",
                static_cast<double>(allocated) / kTicks);
    std::printf("events sent: %zu\n", events.sent.size());
    return 0;
}
