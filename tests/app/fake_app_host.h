/*
 * A scripted AppHost for the app tests: most window, tray and exit requests become one text line
 * in calls, and an operation named in failing answers with its stored error instead of succeeding.
 * run_task and post put work on a mutex-guarded queue that only run_next or run_pending drain, so
 * a test sees what ran inside a call and what waited. post_after parks its work in delayed until
 * run_delayed. Emitted events, created windows and elevated starts collect in vectors, and windows
 * follows labels through create_window and destroy_window for has_window.
 */
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/app_host.h"

namespace tarvex::testing {

// A scripted host that records what the core asks of it. Tasks and posts queue up
// until run_pending() runs them, so tests see what ran at once and what did not; a
// worker thread of a test may queue posts while the test thread runs them.
class FakeAppHost : public AppHost {
  public:
    // One recorded event; an empty label marks a broadcast from emit_all.
    struct Emitted {
        std::string label;  // empty for emit_all
        std::string event;
        Json payload;
    };

    // Recorded calls, in order, e.g. "create_window overlay", "show main", "exit 0".
    std::vector<std::string> calls;
    std::vector<Emitted> emitted;
    std::vector<WindowSpec> created;
    std::optional<TraySpec> tray;
    bool tray_is_shown = true;
    std::optional<int> exit_code;
    std::set<std::string> windows{"main"};
    // Keyed by the operation name record writes, such as "move" or "show", not by the method name.
    std::map<std::string, HostError> failing;  // operation name -> error it answers
    // Every native_handle call answers this same value until a test changes it.
    WindowHandle next_handle = 0x4200001;
    // What program_path answers; tests swap in another path or a HostError.
    std::variant<std::filesystem::path, HostError> path =
        std::filesystem::path("/opt/tarvex/tarvex");
    // Answered by every start_elevated, after the call has been logged in elevated_starts.
    ElevatedStart elevated_start = ElevatedStart::started;
    std::vector<std::pair<std::string, std::string>> elevated_starts;

    // What outer_physical_size answers for every window.
    PixelSize outer_size{720, 720};
    // The events each window's page listens to ("main tarvex://quit").
    std::set<std::string> listened;
    // Work posted for later, with its delay, in order; run_delayed() runs it.
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;

    // exchange empties delayed before anything runs, so work posted by the work being run lands in
    // a fresh list and waits for the next run_delayed.
    void run_delayed() {
        for (auto& [delay, work] : std::exchange(delayed, {}))
            work();
    }

    // Locks because a test's worker thread may post while the test thread counts.
    std::size_t pending() {
        std::lock_guard lock(queue_mutex_);
        return queue_.size();
    }
    // Keeps going until the queue is empty, so work queued by the work it runs also runs within
    // this call.
    void run_pending() {
        while (run_next()) {
        }
    }
    // Runs the first queued work; false when there is none.
    bool run_next() {
        // The work is moved out under the lock and run after the lock is released. Work that posts
        // more work can therefore take the non-recursive mutex again without deadlocking.
        std::function<void()> work;
        {
            std::lock_guard lock(queue_mutex_);
            if (queue_.empty())
                return false;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        return true;
    }

    // A failing create_window is logged but neither stored in created nor added to windows.
    HostStatus create_window(const WindowSpec& spec) override {
        if (auto error = record("create_window", spec.label))
            return error;
        created.push_back(spec);
        windows.insert(spec.label);
        return std::nullopt;
    }
    HostStatus set_physical_size(std::string_view label, int width, int height) override {
        return record("set_physical_size", std::string(label) + " " + std::to_string(width) + "x" +
                                               std::to_string(height));
    }
    HostStatus ignore_cursor_events(std::string_view label) override {
        return record("ignore_cursor_events", label);
    }
    // On failure the stored error comes back in place of a handle; otherwise next_handle.
    std::variant<WindowHandle, HostError> native_handle(std::string_view label) override {
        if (auto error = record("native_handle", label))
            return *error;
        return next_handle;
    }
    HostStatus set_inner_size(std::string_view label, int width, int height) override {
        return record("set_inner_size", std::string(label) + " " + std::to_string(width) + "x" +
                                            std::to_string(height));
    }
    std::variant<PixelSize, HostError> outer_physical_size(std::string_view label) override {
        if (auto error = record("outer_physical_size", label))
            return *error;
        return outer_size;
    }
    HostStatus move_window(std::string_view label, std::int32_t x, std::int32_t y) override {
        return record("move",
                      std::string(label) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    HostStatus set_always_on_top(std::string_view label, bool on_top) override {
        return record("always_on_top", std::string(label) + (on_top ? " on" : " off"));
    }
    HostStatus set_owner(std::string_view label, WindowHandle owner) override {
        return record("owner", std::string(label) + " " + std::to_string(owner));
    }
    bool has_window(std::string_view label) override {
        return windows.contains(std::string(label));
    }
    HostStatus show_window(std::string_view label) override { return record("show", label); }
    HostStatus unminimize_window(std::string_view label) override {
        return record("unminimize", label);
    }
    HostStatus focus_window(std::string_view label) override { return record("focus", label); }
    HostStatus hide_window(std::string_view label) override { return record("hide", label); }
    // The label leaves windows before the failure lookup, so a destroy set to fail still removes
    // the window.
    HostStatus destroy_window(std::string_view label) override {
        windows.erase(std::string(label));
        return record("destroy", label);
    }
    void activate_window(WindowHandle window) override {
        calls.push_back("activate " + std::to_string(window));
    }
    // The spec is stored before the failure lookup, so tray is set even when create_tray answers
    // an error.
    HostStatus create_tray(TraySpec spec) override {
        tray = std::move(spec);
        return record("create_tray", tray->id);
    }
    bool tray_shown() override { return tray_is_shown; }
    bool page_listens(std::string_view label, std::string_view event) override {
        return listened.contains(std::string(label) + " " + std::string(event));
    }
    void exit(int code) override {
        calls.push_back("exit " + std::to_string(code));
        exit_code = code;
    }
    // Logs "run_task" and then queues the work like post does, so tasks run on the test thread
    // when it drains the queue.
    void run_task(std::function<void()> work) override {
        calls.push_back("run_task");
        post(std::move(work));
    }
    void post(std::function<void()> work) override {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(work));
    }
    // The delay is logged in milliseconds, e.g. "post_after 250", and the work waits in delayed.
    void post_after(std::chrono::milliseconds delay, std::function<void()> work) override {
        calls.push_back("post_after " + std::to_string(delay.count()));
        delayed.emplace_back(delay, std::move(work));
    }
    std::variant<std::filesystem::path, HostError> program_path() override { return path; }
    ElevatedStart start_elevated(const std::filesystem::path& program,
                                 const std::string& argument) override {
        elevated_starts.emplace_back(program.string(), argument);
        return elevated_start;
    }

    void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
        emitted.push_back({std::string(label), std::string(event), payload});
    }
    void emit_all(std::string_view event, const Json& payload) override {
        emitted.push_back({"", std::string(event), payload});
    }
    // The native window operations do nothing, and visibility always answers unknown.
    void place_topmost(WindowHandle, std::int32_t, std::int32_t) override {}
    void show_no_activate(WindowHandle) override {}
    void hide(WindowHandle) override {}
    void set_capture_excluded(WindowHandle, bool) override {}
    void set_cut_to_drawing(WindowHandle, bool) override {}
    WindowVisibility visibility(std::string_view) override { return WindowVisibility::unknown; }

  private:
    // Appends "operation subject" to calls, then answers the error stored for the operation in
    // failing, or no error.
    HostStatus record(const std::string& operation, std::string_view subject) {
        calls.push_back(operation + " " + std::string(subject));
        if (auto found = failing.find(operation); found != failing.end())
            return found->second;
        return std::nullopt;
    }

    // Guards queue_ alone.
    std::mutex queue_mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace tarvex::testing
