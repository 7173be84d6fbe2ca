/*
 * Tests act_for_invoking_user, which takes a user id as text and switches the process to that
 * user, and holds_elevated_rights. Changing the user cannot be undone, so each check runs in a
 * forked child. The cases that need root are skipped or cut short without it.
 */
#include "common/elevated_rights.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tarvex {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `check` in a child process (changing the user cannot be undone) and answers
// whether it returned true.
bool in_child(const std::function<bool()>& check) {
    // The child leaves with _Exit, so no destructors, atexit handlers or test teardown run in the
    // copy.
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(check() ? 0 : 1);
    int status = 0;
    // The result is true only if the child exited normally with status 0; a crash or signal counts
    // as false.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ElevatedRights, ARelaunchedCopyBecomesTheInvokingUserKeepingItsOneRight) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can become another user";
    const auto file =
        std::filesystem::path(::testing::TempDir()) / ("elevated-" + std::to_string(::getpid()));
    EXPECT_TRUE(in_child([&] {
        // Any returned error counts as failure.
        if (act_for_invoking_user("65534"))
            return false;
        uid_t real = 0, effective = 0, saved = 0;
        ::getresuid(&real, &effective, &saved);
        // What it creates is the user's; it cannot do what only root may.
        const bool created = ::creat(file.c_str(), 0600) >= 0;
        // The real, effective and saved ids, and the group, are all kNobody, so setuid(0) cannot
        // regain root and chown to root fails. holds_elevated_rights still reports true.
        return real == kNobody && effective == kNobody && saved == kNobody &&
               ::getegid() == kNobody && holds_elevated_rights() && created && ::setuid(0) != 0 &&
               ::chown(file.c_str(), 0, 0) != 0;
    }));
    struct stat info {};
    // The parent checks that the child's file belongs to kNobody.
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    std::filesystem::remove(file);
}

TEST(ElevatedRights, OnlyAValidUserOtherThanRootIsTakenOn) {
    EXPECT_TRUE(
        in_child([] { return !act_for_invoking_user(nullptr) && !act_for_invoking_user("0"); }));
    EXPECT_EQ(::geteuid() == 0, holds_elevated_rights());
    if (::geteuid() != 0)
        return;
    // Empty, non-numeric, negative and out-of-range ids return an error and leave the effective id
    // at 0.
    for (const char* bad : {"", "12x", "-5", "99999999999"}) {
        EXPECT_TRUE(in_child([&] {
            auto error = act_for_invoking_user(bad);
            return error.has_value() && ::geteuid() == 0;
        })) << bad;
    }
}

}  // namespace
}  // namespace tarvex
