/*
 * Tests the background update checker, which repeats a check and a sleep against the release
 * fixture's service. A recording sink keeps each event it receives and each sleep as text, in call
 * order and under a mutex, so a test can compare the whole sequence. The fake sleep returns false
 * once the wanted number of cycles is reached, after which run_update_checker returns, so no test
 * really waits.
 */
#include <gtest/gtest.h>

#include <condition_variable>

#include "updater/release_fixture.h"
#include "updater/update_commands.h"

namespace tarvex {
namespace {

// Records what the checker sends and how long it sleeps, in order.
class RecordingSink : public EventSink {
  public:
    // Events aimed at one window get a "to <label>" prefix so they stay apart from broadcasts.
    void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
        record("to " + std::string(label) + " " + std::string(event) + " " + payload.dump());
    }
    void emit_all(std::string_view event, const Json& payload) override {
        record(std::string(event) + " " + payload.dump());
    }
    // Every emit and recorded sleep goes through here. notify_all wakes a thread waiting on
    // `changed` for a new entry, as the spawned-checker test does.
    void record(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;
};

class UpdateChecker : public testing::ReleaseFixture {
  protected:
    // Runs `cycles` cycles; the fake sleep records its duration instead of waiting.
    std::vector<std::string> run(const UpdaterSettings& settings, int cycles) {
        int slept = 0;
        UpdateCheckerTiming timing;
        // Returns true while fewer than `cycles` sleeps have happened. For example, cycles = 3
        // gives true, true, false, which ends the run after the third sleep.
        timing.sleep = [&](std::chrono::seconds duration) {
            sink.record("sleep " + std::to_string(duration.count()));
            return ++slept < cycles;
        };
        run_update_checker(settings, sink, timing);
        // Returns a copy of all entries so far, including earlier runs unless a test clears them.
        return sink.entries;
    }

    RecordingSink sink;
};

TEST_F(UpdateChecker, AnnouncesAnUpdateAtOnceAndAgainEverySixHours) {
    publish("0.2.0");
    // 21600 s is six hours. The first announcement comes before any sleep.
    EXPECT_EQ(run(settings(), 3),
              (std::vector<std::string>{"update://available \"0.2.0\"", "sleep 21600",
                                        "update://available \"0.2.0\"", "sleep 21600",
                                        "update://available \"0.2.0\"", "sleep 21600"}));
}

TEST_F(UpdateChecker, SendsNothingWithoutAnUpdateAndKeepsTrying) {
    auto unreachable = settings();
    unreachable.endpoint = "http://localhost:1/api/v1/updater/latest.json";
    auto unbuildable = settings();
    // An empty key makes the updater unbuildable, so its cycles send no request.
    unbuildable.public_key = "";
    publish("0.1.0");
    // Each settings variant runs two cycles and must only sleep: the same version, an endpoint on
    // port 1, and no key.
    for (const auto& each : {settings(), unreachable, unbuildable}) {
        sink.entries.clear();
        EXPECT_EQ(run(each, 2), (std::vector<std::string>{"sleep 21600", "sleep 21600"}))
            << each.endpoint;
    }
    // Both requests come from the reachable settings' two cycles; the port-1 endpoint never
    // reaches the service and the keyless one sends nothing.
    EXPECT_EQ(service.requests_to("/api/v1/updater/latest.json"), 2);
}

TEST_F(UpdateChecker, FindsAnUpdatePublishedWhileItRuns) {
    publish("0.1.0");
    int slept = 0;
    UpdateCheckerTiming timing;
    // Publishing during the first sleep means cycle one sees 0.1.0 and stays silent, and cycle two
    // announces 0.3.0. This sleep records nothing, so only the event appears.
    timing.sleep = [&](std::chrono::seconds) {
        if (slept == 0)
            publish("0.3.0");
        return ++slept < 2;
    };
    run_update_checker(settings(), sink, timing);
    EXPECT_EQ(sink.entries, std::vector<std::string>{"update://available \"0.3.0\""});
}

TEST_F(UpdateChecker, OutlivesACycleThatRunsOutOfMemory) {
    publish("0.2.0");
    // The first broadcast throws bad_alloc, so cycle one fails; cycle two must still run and
    // announce, showing the failure stays within its cycle.
    struct ExhaustedOnce : RecordingSink {
        void emit_all(std::string_view event, const Json& payload) override {
            if (!failed) {
                failed = true;
                throw std::bad_alloc();
            }
            RecordingSink::emit_all(event, payload);
        }
        bool failed = false;
    } exhausted;
    int slept = 0;
    UpdateCheckerTiming timing;
    timing.sleep = [&](std::chrono::seconds) { return ++slept < 2; };
    run_update_checker(settings(), exhausted, timing);
    EXPECT_EQ(exhausted.entries, std::vector<std::string>{"update://available \"0.2.0\""});
}

TEST_F(UpdateChecker, SpawnedCheckerChecksAtOnceOnItsOwnThread) {
    publish("0.2.0");
    // The thread is never joined: its sink must outlive the test.
    static RecordingSink sink;
    ASSERT_TRUE(spawn_update_checker(settings(), sink));
    std::unique_lock lock(sink.mutex);
    // The 20 s bound keeps a broken checker from hanging the test; the predicate copes with
    // spurious wake-ups.
    ASSERT_TRUE(sink.changed.wait_for(lock, std::chrono::seconds(20),
                                      [&] { return !sink.entries.empty(); }));
    EXPECT_EQ(sink.entries.front(), "update://available \"0.2.0\"");
}

}  // namespace
}  // namespace tarvex
