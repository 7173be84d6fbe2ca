/*
 * Tests what a page's call passes through before its operation or command runs. OrderedTasks must
 * serialize work even on a host that starts every task on its own thread, and the permission table
 * ties window labels to operation groups. route_page_call picks between host operations and the
 * command table. PageCalls registers the app-info and event operations plus one files-group
 * operation that counts its runs, and its page_call drains the fake host's queue so the answer is
 * in before it returns.
 */
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "host/core_operations.h"
#include "host/host_operations.h"
#include "host/ordered_tasks.h"

#include <atomic>
#include <numeric>
#include <thread>

namespace tarvex::testing {
namespace {

struct PageCalls : AppFixture {
    HostOperations operations;
    EventListeners listeners;
    int file_reads = 0;

    // The last argument is the text host.app.host_version answers.
    PageCalls() {
        register_app_info_operations(operations, config, "WebKitGTK 2.50.6");
        register_event_operations(operations, listeners, host);
        // Stands for an operation of a group only the main window has.
        operations.add_at_once("host.fs.read_text_file", OperationGroup::files,
                               [this](const Invocation&) -> CommandResult {
                                   ++file_reads;
                                   return Json("contents");
                               });
    }

    // Routes one call as though it came from the named window and runs every queued task. If no
    // answer came, the EXPECT reports it and a placeholder error is returned, so the caller's own
    // check fails as well.
    CommandResult page_call(std::string window, std::string name, std::string_view args = "{}") {
        std::optional<CommandResult> answer;
        route_page_call(operations, table, host, call(std::move(name), args, std::move(window)),
                        [&](CommandResult r) { answer = std::move(r); });
        host.run_pending();
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(CommandError{"<no answer>"});
    }
};

// A host whose every task starts at once on a thread of its own, as a pool's may.
struct EagerHost : FakeAppHost {
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
    // Starts each task at once on a new thread instead of queuing it, so tasks really do run
    // concurrently.
    void run_task(std::function<void()> work) override {
        std::lock_guard lock(threads_mutex);
        threads.emplace_back(std::move(work));
    }
    // Joins every thread, so no task outlives the host or the variables it captured by reference.
    ~EagerHost() override {
        for (auto& thread : threads)
            thread.join();
    }
};

// Runs 200 tasks, and every 50th sleeps 2 ms to give later threads time to overtake it. running
// counts the tasks inside a body, so any overlap shows up as a nonzero earlier count. done is
// pushed without a lock, which is sound only while the lane runs one task at a time.
TEST(OrderedTasks, RunOneAtATimeInTheOrderTheyCameOnAnyNumberOfWorkers) {
    std::vector<int> done;
    std::atomic<int> running{0};
    bool overlapped = false;
    {
        // The inner scope ends with the host joining every thread, so done is complete before it
        // is compared.
        EagerHost host;
        OrderedTasks lane(host);
        for (int task = 0; task < 200; ++task) {
            lane.run([&, task] {
                overlapped = overlapped || running.fetch_add(1) != 0;
                if (task % 50 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                done.push_back(task);
                running.fetch_sub(1);
            });
        }
    }
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(done, expected);
    EXPECT_FALSE(overlapped);
}

TEST(PermissionSets, GrantTheMainWindowEverythingAndThePagesInformationEventsAndTheirDrawing) {
    const OperationGroup all[] = {OperationGroup::app_info,  OperationGroup::events,
                                  OperationGroup::autostart, OperationGroup::files,
                                  OperationGroup::http,      OperationGroup::windows,
                                  OperationGroup::pages,     OperationGroup::menus,
                                  OperationGroup::clipboard, OperationGroup::drawing};
    for (OperationGroup group : all) {
        // Only app_info, events and drawing are open to overlay and arcade. Labels match exactly:
        // "Main" and the empty label get nothing.
        const bool page_group = group == OperationGroup::app_info ||
                                group == OperationGroup::events || group == OperationGroup::drawing;
        EXPECT_TRUE(permitted("main", group));
        EXPECT_EQ(permitted("overlay", group), page_group);
        EXPECT_EQ(permitted("arcade", group), page_group);
        EXPECT_FALSE(permitted("Main", group));
        EXPECT_FALSE(permitted("", group));
    }
}

// The refusal comes before the operation runs: file_reads stays 0 until main calls it.
TEST_F(PageCalls, ARefusedOperationIsRejectedAndDoesNotRun) {
    EXPECT_EQ(error_of(page_call("overlay", "host.fs.read_text_file")),
              "`host.fs.read_text_file` is not allowed in the window `overlay`");
    EXPECT_EQ(error_of(page_call("arcade", "host.fs.read_text_file")),
              "`host.fs.read_text_file` is not allowed in the window `arcade`");
    EXPECT_EQ(file_reads, 0);
    EXPECT_EQ(value_of(page_call("main", "host.fs.read_text_file")), Json("contents"));
    EXPECT_EQ(file_reads, 1);
}

// Commands are not gated by window: all three windows reach runtime_info, and arcade_close answers
// the same unavailable message in each.
TEST_F(PageCalls, EveryWindowMayInvokeEveryCommand) {
    for (const char* window : {"main", "overlay", "arcade"}) {
        EXPECT_EQ(value_of(page_call(window, "runtime_info"))["platform"], "linux") << window;
        EXPECT_EQ(error_of(page_call(window, "arcade_close")), unavailable_message("arcade_close"));
        EXPECT_EQ(value_of(page_call(window, "host.app.version")), Json("0.1.0")) << window;
    }
    EXPECT_EQ(value_of(page_call("overlay", "host.app.name")), Json("Tarvex"));
    EXPECT_EQ(value_of(page_call("overlay", "host.app.identifier")), Json("io.tarvex.desktop"));
    EXPECT_EQ(value_of(page_call("overlay", "host.app.host_version")), Json("WebKitGTK 2.50.6"));
}

TEST_F(PageCalls, UnknownNamesAreNotFound) {
    // Near-miss names, a digit for a letter or a capital, fall through both the operations and the
    // command table.
    EXPECT_EQ(error_of(page_call("main", "runtime_inf0")), "command `runtime_inf0` not found");
    EXPECT_EQ(error_of(page_call("main", "host.app.Version")),
              "command `host.app.Version` not found");
}

// The first listen answers null. Registrations are counted, so listening twice needs two unlistens
// before the event is no longer wanted.
TEST_F(PageCalls, EventsBetweenPages) {
    EXPECT_EQ(value_of(page_call("overlay", "host.event.listen", R"({"event": "tarvex://fire"})")),
              Json(nullptr));
    page_call("overlay", "host.event.listen", R"({"event": "tarvex://fire"})");
    EXPECT_TRUE(listeners.wants("overlay", "tarvex://fire"));
    EXPECT_FALSE(listeners.wants("main", "tarvex://fire"));
    page_call("overlay", "host.event.unlisten", R"({"event": "tarvex://fire"})");
    EXPECT_TRUE(listeners.wants("overlay", "tarvex://fire"));  // the second registration holds
    page_call("overlay", "host.event.unlisten", R"({"event": "tarvex://fire"})");
    EXPECT_FALSE(listeners.wants("overlay", "tarvex://fire"));

    page_call("overlay", "host.event.emit_to",
              R"({"target": "main", "event": "tarvex://overlay-ready", "payload": {"a": [1]}})");
    // An emit with no payload broadcasts null, recorded with an empty label.
    page_call("main", "host.event.emit", R"({"event": "x"})");
    ASSERT_EQ(host.emitted.size(), 2u);
    EXPECT_EQ(host.emitted[0].label, "main");
    EXPECT_EQ(host.emitted[0].event, "tarvex://overlay-ready");
    EXPECT_EQ(host.emitted[0].payload.dump(), R"({"a":[1]})");
    EXPECT_EQ(host.emitted[1].label, "");
    EXPECT_EQ(host.emitted[1].payload, Json(nullptr));

    // A target of the wrong type is refused before anything is emitted, which is why the count
    // stays at 2.
    EXPECT_EQ(error_of(page_call("main", "host.event.emit_to", R"({"target": 1, "event": "x"})")),
              "invalid args `target` for command `host.event.emit_to`: invalid type: integer `1`, "
              "expected a string");
    EXPECT_EQ(host.emitted.size(), 2u);

    // clear drops every event the window listens to.
    listeners.add("overlay", "a");
    listeners.clear("overlay");
    EXPECT_FALSE(listeners.wants("overlay", "a"));
}

}  // namespace
}  // namespace tarvex::testing
