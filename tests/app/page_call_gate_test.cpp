// What stands between a page's call and its command: the window's bound, the budget its
// calls under way share, and the reading of its arguments in the order the calls came.
#include "host/page_call_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_app_host.h"
#include "host/page_call_bound.h"

namespace tarvex::testing {
namespace {

struct Gate : ::testing::Test {
    FakeAppHost host;
    std::vector<std::string> routed;  // the calls' names, in the order they were routed
    std::vector<std::string> answers;
    PageCallGate gate{host, [this](Invocation call, Respond respond) {
                          routed.push_back(call.command);
                          respond(Json(call.command));
                      }};

    std::shared_ptr<PageCallGate::Share> admitted(const std::string& window, std::size_t units) {
        auto share = gate.admit(window, units);
        EXPECT_TRUE(std::holds_alternative<std::shared_ptr<PageCallGate::Share>>(share))
            << std::get<CommandError>(share).message;
        return std::get<std::shared_ptr<PageCallGate::Share>>(std::move(share));
    }

    std::string refusal(const std::string& window, std::size_t units) {
        const auto share = gate.admit(window, units);
        return std::holds_alternative<CommandError>(share) ? std::get<CommandError>(share).message
                                                           : std::string("admitted");
    }

    void pass(const std::string& name, std::string args_text) {
        gate.pass(admitted("main", args_text.size()), "main", name, std::move(args_text), nullptr,
                  [this](CommandResult result) {
                      answers.push_back(std::holds_alternative<Json>(result)
                                            ? std::get<Json>(result).get<std::string>()
                                            : std::get<CommandError>(result).message);
                  });
    }
};

TEST_F(Gate, AWindowsCallsUnderWayShareOneBudgetGivenBackAsTheyAreAnswered) {
    EXPECT_EQ(refusal("overlay", kOtherWindowCallBound + 1),
              page_call_too_large_message("overlay"));
    {
        const auto half = admitted("main", kMainWindowCallBound / 2);
        const auto rest = admitted("main", kMainWindowCallBound - kMainWindowCallBound / 2);
        EXPECT_EQ(refusal("main", 1), page_calls_busy_message("main"));
        // Each window has its own.
        EXPECT_EQ(refusal("overlay", kOtherWindowCallBound), "admitted");
        rest->give_back();
        rest->give_back();  // once only
        EXPECT_EQ(refusal("main", kMainWindowCallBound / 2), "admitted");
    }
    // However small, no more than so many at once.
    std::vector<std::shared_ptr<PageCallGate::Share>> small;
    for (std::size_t i = 0; i < kCallsAtOnce; ++i)
        small.push_back(admitted("main", 1));
    EXPECT_EQ(refusal("main", 1), page_calls_busy_message("main"));
    small.pop_back();
    EXPECT_EQ(refusal("main", 1), "admitted");
}

TEST_F(Gate, ReadsLargeArgumentsOnAWorkerAndRoutesTheWindowsCallsInTheOrderTheyCame) {
    const std::string large = "{\"text\":\"" + std::string(PageCallGate::kReadAtOnce, 'x') + "\"}";
    pass("small-first", "{}");
    EXPECT_EQ(routed, std::vector<std::string>{"small-first"});
    pass("large", large);
    // Small as it is, it waits behind the large one.
    pass("small-after", "{}");
    EXPECT_EQ(routed, std::vector<std::string>{"small-first"});
    host.run_pending();
    EXPECT_EQ(routed, (std::vector<std::string>{"small-first", "large", "small-after"}));
    EXPECT_EQ(answers, routed);
    // Every share is back: the whole budget is free again.
    EXPECT_EQ(refusal("main", kMainWindowCallBound), "admitted");
}

// {"a": [0, 0, ...]}: the object and the array count too.
std::string arguments_of(std::size_t values) {
    std::string text = "{\"a\":[";
    for (std::size_t i = 2; i < values; ++i)
        text += i == 2 ? "0" : ",0";
    return text + "]}";
}

TEST_F(Gate, RefusesArgumentsOfMoreValuesThanACallNeeds) {
    pass("at-the-bound", arguments_of(kArgumentValueBound));
    pass("one-past", arguments_of(kArgumentValueBound + 1));
    host.run_pending();
    EXPECT_EQ(routed, std::vector<std::string>{"at-the-bound"});
    EXPECT_EQ(answers,
              (std::vector<std::string>{"at-the-bound",
                                        "invalid args for command `one-past`: the JSON text holds "
                                        "more than " +
                                            std::to_string(kArgumentValueBound) + " values"}));
}

}  // namespace
}  // namespace tarvex::testing
