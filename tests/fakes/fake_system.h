/*
 * Stands in for the platform System in tests. The test writes the public fields between ticks, and
 * each override reads them back, so the code under test sees whatever the test arranged. Window
 * queries look the handle up in `windows`; an unknown handle gives 0, false or nullopt, like a
 * window that has closed. Some queries bump counters so a test can check how often the code asked.
 * watch() hands out waiters tied to a FakeWatch kept per change kind, and those waiters record
 * each wait's deadline and report the scripted outcome.
 */
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"

namespace tarvex::testing {

// What a thread's waits on the fake looked like: each wait returns at once.
struct FakeWatch {
    // Returned by the waiter's reporting(); false means the watch cannot deliver change notices.
    bool reporting = true;
    // What the next waits say: whether a change ended them (true once the list is used up).
    std::vector<bool> changes;
    // One entry per wait() call, in call order. Its length is also the index of the next scripted
    // answer in `changes`.
    std::vector<std::optional<ChangeWaiter::Clock::time_point>> deadlines;
    // Counts wake() calls; a wake does nothing else.
    int wakes = 0;
};

class FakeChangeWaiter : public ChangeWaiter {
  public:
    explicit FakeChangeWaiter(FakeWatch& watch) : watch_(watch) {}
    bool reporting() override { return watch_.reporting; }
    bool wait(std::optional<Clock::time_point> deadline) override {
        // The number of waits so far picks the script entry. With changes = {false}, the first
        // wait returns false and every later wait returns true.
        const std::size_t index = watch_.deadlines.size();
        watch_.deadlines.push_back(deadline);
        return index >= watch_.changes.size() || watch_.changes[index];
    }
    void wake() override { ++watch_.wakes; }

  private:
    // A reference into FakeSystem::watches. std::map keeps element addresses stable, so later
    // inserts do not invalidate it, but the FakeSystem must outlive the waiter.
    FakeWatch& watch_;
};

struct FakeWindow {
    std::uint32_t pid = 0;
    bool minimised = false;
    std::optional<ScreenRect> client;  // nullopt: the query fails
    std::optional<ScreenRect> frame;   // nullopt: the query fails
    bool bypasses_compositing = false;
};

// A System whose answers a test sets between ticks. Windows missing from `windows`
// behave like windows that vanished: every query about them fails.
class FakeSystem : public System {
  public:
    // The handle foreground_window() returns; 0 means no foreground window.
    WindowHandle foreground = 0;
    DesktopSession session = DesktopSession::x11;
    bool overlay_on_top = true;
    bool compositing = true;
    bool shapes = true;
    // Windows known to the fake, keyed by handle; a handle missing here fails every per-window
    // query.
    std::map<WindowHandle, FakeWindow> windows;
    // Returned as is; a nullopt entry stands for a monitor whose information could not be read.
    std::vector<std::optional<MonitorInfo>> monitor_list;
    std::map<std::uint32_t, std::string> image_paths;  // absent: the process can't be read
    std::vector<TopLevelWindow> top_level;
    std::uint32_t own_pid = 1000;
    bool elevated = false;
    // nullopt means the cursor state cannot be determined.
    std::optional<bool> cursor = false;
    // Copied whole into the caller's state on each read_keys(); hold, release and release_all edit
    // its `down` bits.
    KeyboardState keys;
    // Created on demand by watch(), so a test can read watches[kind] after the code under test has
    // waited.
    std::map<SystemChange, FakeWatch> watches;

    // Counters that tests use to check how often, or whether, the code queried; nothing resets
    // them.
    int image_path_queries = 0;
    int foreground_queries = 0;
    int key_reads = 0;

    void hold(std::initializer_list<std::uint16_t> vks) {
        for (const std::uint16_t vk : vks)
            keys.down.set(vk);
    }
    void release(std::initializer_list<std::uint16_t> vks) {
        for (const std::uint16_t vk : vks)
            keys.down.reset(vk);
    }
    void release_all() { keys.down.reset(); }

    // A window of a program in front, with the same client and frame rectangle.
    void put_in_front(WindowHandle window, std::uint32_t pid, ScreenRect rect) {
        // Replaces any earlier entry for this handle, with the window not minimised.
        windows[window] = FakeWindow{pid, false, rect, rect};
        foreground = window;
    }

    WindowHandle foreground_window() override {
        ++foreground_queries;
        return foreground;
    }
    DesktopSession desktop_session() override { return session; }
    bool overlay_shows_on_top() override { return overlay_on_top; }
    bool compositing_manager_running() override { return compositing; }
    bool window_bypasses_compositing(WindowHandle window) override {
        const FakeWindow* found = find(window);
        return found && found->bypasses_compositing;
    }
    bool window_shapes_supported() override { return shapes; }
    std::uint32_t window_process_id(WindowHandle window) override {
        const FakeWindow* found = find(window);
        // Pid 0 stands for an unknown window.
        return found ? found->pid : 0;
    }
    bool window_minimised(WindowHandle window) override {
        const FakeWindow* found = find(window);
        return found && found->minimised;
    }
    std::optional<ScreenRect> client_rect_on_screen(WindowHandle window) override {
        const FakeWindow* found = find(window);
        return found ? found->client : std::nullopt;
    }
    std::optional<ScreenRect> window_rect(WindowHandle window) override {
        const FakeWindow* found = find(window);
        return found ? found->frame : std::nullopt;
    }
    std::vector<std::optional<MonitorInfo>> monitors() override { return monitor_list; }
    std::optional<std::string> process_image_path(std::uint32_t pid) override {
        ++image_path_queries;
        const auto it = image_paths.find(pid);
        if (it == image_paths.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<TopLevelWindow> top_level_windows() override { return top_level; }
    std::uint32_t current_process_id() override { return own_pid; }
    bool process_elevated() override { return elevated; }
    std::optional<bool> cursor_showing() override { return cursor; }
    void read_keys(KeyboardState& state) override {
        ++key_reads;
        state = keys;
    }
    std::unique_ptr<ChangeWaiter> watch(SystemChange kind) override {
        // operator[] default-constructs a FakeWatch for a kind the test never set up, which
        // reports and counts every wait as a change. Waiters from repeated calls share one
        // FakeWatch.
        return std::make_unique<FakeChangeWaiter>(watches[kind]);
    }

  private:
    // Returns a pointer into the map, valid until that window's entry is erased.
    const FakeWindow* find(WindowHandle window) const {
        const auto it = windows.find(window);
        return it == windows.end() ? nullptr : &it->second;
    }
};

}  // namespace tarvex::testing
