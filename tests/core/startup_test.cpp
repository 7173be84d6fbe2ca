/*
 * Tests startup. scan_startup_flags sets a flag only for an exact, case-sensitive argument,
 * argument 0 included. wait_after_elevated_relaunch sleeps through an injected sleep function.
 * build_config_or_exit runs a builder on a large stack and ends the process with code 101 and a
 * fixed message when the builder throws, as fatal_exit does with its own message.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tarvex {
namespace {

TEST(StartupFlags, OnlyWholeCaseSensitiveArgumentsCount) {
    struct Case {
        std::vector<std::string_view> arguments;
        bool elevated;
        bool minimized;
    };
    const Case cases[] = {
        {{"tarvex"}, false, false},
        {{"tarvex", "--minimized"}, false, true},
        {{"tarvex", "x", "--elevated-relaunch", "--minimized"}, true, true},
        {{"tarvex", "--elevated-relaunch", "--elevated-relaunch"}, true, false},
        {{"tarvex", "--MINIMIZED", "--minimized=1", "-minimized", "--minimized "}, false, false},
        {{"--minimized"}, false, true},  // the program path is looked at too
    };
    for (const Case& c : cases) {
        const StartupFlags flags = scan_startup_flags(c.arguments);
        EXPECT_EQ(flags.elevated_relaunch, c.elevated);
        EXPECT_EQ(flags.minimized, c.minimized);
    }
}

TEST(StartupFlags, ElevatedRelaunchWaitsOnceForOneAndAHalfSeconds) {
    std::vector<std::chrono::milliseconds> sleeps;
    // The sleep is injected, so the test records the wait instead of waiting.
    auto sleep = [&](std::chrono::milliseconds d) { sleeps.push_back(d); };
    wait_after_elevated_relaunch({.elevated_relaunch = false, .minimized = true}, sleep);
    EXPECT_TRUE(sleeps.empty());
    std::vector<std::string_view> twice = {"tarvex", "--elevated-relaunch", "--elevated-relaunch"};
    // A flag given twice still gives one sleep of 1500 ms, and no flag gives none.
    wait_after_elevated_relaunch(scan_startup_flags(twice), sleep);
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1500)});
}

TEST(StartupConfig, BuildsOnALargeStack) {
    std::size_t depth_used = 0;
    const AppConfig config = build_config_or_exit([&] {
        // 6 MiB of stack would overflow a default 8 MiB-or-less thread only barely;
        // touching it shows the stack really is large.
        volatile char big[6 * 1024 * 1024];
        big[0] = 1;
        big[sizeof(big) - 1] = 1;
        depth_used = sizeof(big);
        // build_config_or_exit returns what the builder returns, here the real application config.
        return build_app_config();
    });
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_GT(depth_used, 0u);
}

TEST(StartupConfigDeathTest, FailureEndsTheProcessWith101) {
    // Death tests run the call in a child process. Any exception from the builder, here
    // std::bad_alloc, gives exit code 101 and exactly this line on stderr.
    EXPECT_EXIT(build_config_or_exit([]() -> AppConfig { throw std::bad_alloc(); }),
                testing::ExitedWithCode(101),
                "^the generated application context failed during its creation\n$");
    EXPECT_EXIT(fatal_exit("error while running Tarvex: no display"), testing::ExitedWithCode(101),
                "^error while running Tarvex: no display\n$");
}

}  // namespace
}  // namespace tarvex
