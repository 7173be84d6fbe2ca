/*
 * Checks how a process's program name is found and cached. exe_name_of_path takes the last path
 * component and lower-cases it. process_exe_info reads a process's image path through the fake
 * system, repairs its UTF-8 and keeps the result in an ExeInfoCache. The cache tests count
 * image_path_queries on FakeSystem to tell a cache hit from a fresh query.
 */
#include "overlay/exe_info.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes/fake_system.h"

namespace tarvex {
namespace {

using testing::FakeSystem;

TEST(ExeName, TakesTheLowerCasedTextAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* exe;
    };
    // Backslash and slash both count as separators, even mixed in one path. A path ending in a
    // separator gives an empty name, and a path with no separator is lower-cased whole.
    const Case cases[] = {
        {"D:\\Games\\Foo\\GAME.EXE", "game.exe"},
        {"D:/Games/Foo/Game.Exe", "game.exe"},
        {"C:\\Games/Mixed\\Run.exe", "run.exe"},
        {"/usr/lib/firefox/firefox-bin", "firefox-bin"},
        {"C:\\Games\\", ""},
        {"Solo.EXE", "solo.exe"},
        {"", ""},
        // Full case mapping: dotted capital I becomes i + combining dot above.
        {"C:\\\xC4\xB0ZMIR\\\xC4\xB0ST.EXE", "i\xCC\x87st.exe"},
        {"C:\\\xC3\x89T\xC3\x89.EXE", "\xC3\xA9t\xC3\xA9.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exe_name_of_path(c.path), c.exe) << c.path;
}

TEST(ProcessExeInfo, InvalidUtf8InAPathIsReplacedSoItCanBeWrittenAsJson) {
    FakeSystem system;
    // The two bytes after "/games/" are not valid UTF-8. Each is replaced by its own three-byte
    // replacement sequence, in the stored path and in the lower-cased name alike.
    system.image_paths[7] = "/games/\xFF\xFEGame";
    ExeInfoCache cache;
    const std::optional<ExeInfo> info = process_exe_info(system, 7, cache);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, "/games/\xEF\xBF\xBD\xEF\xBF\xBDGame");
    EXPECT_EQ(info->exe, "\xEF\xBF\xBD\xEF\xBF\xBDgame");
}

TEST(ProcessExeInfo, CachesHitsButNotFailures) {
    FakeSystem system;
    system.image_paths[42] = "C:\\Games\\Game.exe";
    ExeInfoCache cache;

    // The second lookup for pid 42 is served from the cache, so the system is queried only once.
    EXPECT_EQ(process_exe_info(system, 42, cache), (ExeInfo{"C:\\Games\\Game.exe", "game.exe"}));
    EXPECT_EQ(process_exe_info(system, 42, cache), (ExeInfo{"C:\\Games\\Game.exe", "game.exe"}));
    EXPECT_EQ(system.image_path_queries, 1);

    // Pid 43 has no image path, so both calls query the system and leave nothing in the cache: 1 +
    // 2 = 3 queries, and the cache still holds one entry.
    EXPECT_EQ(process_exe_info(system, 43, cache), std::nullopt);
    EXPECT_EQ(process_exe_info(system, 43, cache), std::nullopt);
    EXPECT_EQ(system.image_path_queries, 3);
    EXPECT_EQ(cache.size(), 1u);

    // A reused process id keeps the name it was first seen with.
    system.image_paths[42] = "/usr/bin/other";
    EXPECT_EQ(process_exe_info(system, 42, cache)->exe, "game.exe");
}

TEST(ProcessExeInfo, EmptiesTheWholeCacheOnceItHasGrownPast512) {
    FakeSystem system;
    ExeInfoCache cache;
    for (std::uint32_t pid = 1; pid <= 514; ++pid)
        system.image_paths[pid] = "/bin/p";
    for (std::uint32_t pid = 1; pid <= 513; ++pid)
        process_exe_info(system, pid, cache);
    EXPECT_EQ(cache.size(), 513u);

    // 513 entries are still kept. The lookup for pid 514 first empties all of them, leaving only
    // that one.
    process_exe_info(system, 514, cache);
    EXPECT_EQ(cache.size(), 1u);
    // What was emptied is read again.
    const int before = system.image_path_queries;
    process_exe_info(system, 1, cache);
    EXPECT_EQ(system.image_path_queries, before + 1);
}

TEST(ProcessExeInfo, ABrokenLockMakesEveryProgramUnknown) {
    FakeSystem system;
    system.image_paths[1] = "/bin/p";
    ExeInfoCache cache;
    ASSERT_TRUE(process_exe_info(system, 1, cache));
    // Throwing inside the cache's guarded section leaves its lock broken. From then on every
    // lookup gives nullopt, even for pid 1, which was cached before.
    EXPECT_THROW(cache.guarded().with([](auto&) { throw std::runtime_error("mid-update"); }),
                 std::runtime_error);
    EXPECT_EQ(process_exe_info(system, 1, cache), std::nullopt);
    EXPECT_EQ(process_exe_info(system, 2, cache), std::nullopt);
}

}  // namespace
}  // namespace tarvex
