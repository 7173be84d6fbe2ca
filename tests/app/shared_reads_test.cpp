// Reads of an outside source that answers when it likes, made one at a time however many
// calls come at once, each within its own bound.
#include "host/shared_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_app_host.h"

namespace tarvex::testing {
namespace {

using namespace std::chrono_literals;
using Clock = SharedReads::Clock;

struct Reads : ::testing::Test {
    FakeAppHost host;
    struct Read {
        std::string source;
        Clock::time_point deadline;
    };
    std::vector<Read> made;
    SharedReads reads{host, 5000ms, [this](const std::string& source, Clock::time_point deadline) {
                          made.push_back({source, deadline});
                          return CommandResult(Json(source + " " + std::to_string(made.size())));
                      }};
    std::vector<std::string> answers;

    Clock::time_point request(const std::string& source, const std::string& caller) {
        const Clock::time_point asked = Clock::now();
        reads.request(source, [this, caller](CommandResult result) {
            answers.push_back(caller + ": " + std::get<Json>(result).get<std::string>());
        });
        return asked;
    }
};

TEST_F(Reads, CallsThatComeWhileAReadRunsShareItAndAnotherSourceWaitsItsTurn) {
    const Clock::time_point first = request("clipboard", "a");
    request("clipboard", "b");
    const Clock::time_point other = request("primary", "c");
    request("clipboard", "d");
    // One read at a time: none has run yet.
    EXPECT_TRUE(made.empty());
    host.run_next();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(answers,
              (std::vector<std::string>{"a: clipboard 1", "b: clipboard 1", "d: clipboard 1"}));
    host.run_pending();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(answers.back(), "c: primary 2");
    // Each read gives up by the bound of the earliest call it answers.
    EXPECT_GE(made[0].deadline, first + 5000ms);
    EXPECT_LE(made[0].deadline, Clock::now() + 5000ms);
    EXPECT_GE(made[1].deadline, other + 5000ms);
    EXPECT_LT(made[1].deadline, made[0].deadline + 5000ms);
    // Once all are answered, the next call starts a read of its own.
    request("clipboard", "e");
    host.run_pending();
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(answers.back(), "e: clipboard 3");
}

}  // namespace
}  // namespace tarvex::testing
