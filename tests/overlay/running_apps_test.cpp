/*
 * Tests list_running_apps, which walks the top-level windows in list order and keeps visible,
 * unowned, titled ones. It skips this program's own process and any process with no readable path.
 * The result is a JSON array with one entry per lower-cased program name, carrying that program's
 * path and the title of its first qualifying window.
 */
#include "overlay/running_apps.h"

#include <gtest/gtest.h>

#include "fakes/fake_system.h"

namespace tarvex {
namespace {

using testing::FakeSystem;

// Builds a visible, unowned top-level window.
TopLevelWindow shown(WindowHandle window, std::uint32_t pid, std::string title) {
    return TopLevelWindow{window, pid, true, false, std::move(title)};
}

TEST(RunningApps, OneEntryPerOtherProgramFromItsTopmostWindowSortedByName) {
    FakeSystem system;
    system.own_pid = 1;
    system.image_paths = {
        {1, "/opt/tarvex/tarvex"},
        {2, "C:\\Games\\Zeta.exe"},
        {3, "/usr/bin/alpha"},
        {4,
         "C:\\\xC3\x89"
         "clair.exe"},
        {5, "C:\\Other\\ZETA.EXE"},  // another process of the same program name
    };
    system.top_level = {
        shown(10, 2, "Zeta - level 3"),
        shown(11, 1, "Tarvex"),
        TopLevelWindow{12, 3, false, false, "hidden alpha"},
        TopLevelWindow{13, 3, true, true, "alpha dialog"},
        shown(14, 3, ""),
        shown(15, 3, "Alpha"),
        shown(16, 2, "Zeta - launcher"),
        shown(17, 5, "Zeta again"),
        shown(18, 4,
              "\xC3\x89"
              "clair \xFF"),
        shown(19, 6, "unreadable process"),
    };
    ExeInfoCache cache;
    // Zeta's first window, 10, gives its title. Pid 5's window is dropped because it has the same
    // lower-cased name. Alpha's hidden, owned and untitled windows are passed over for "Alpha".
    // Entries sort by name bytes, so the name whose first byte is above ASCII comes last. The bad
    // byte in its title is replaced, while the path keeps its original case.
    EXPECT_EQ(list_running_apps(system, cache).dump(),
              R"([{"exe":"alpha","path":"/usr/bin/alpha","title":"Alpha"},)"
              R"({"exe":"zeta.exe","path":"C:\\Games\\Zeta.exe","title":"Zeta - level 3"},)"
              "{\"exe\":\"\xC3\xA9"
              "clair.exe\",\"path\":\"C:\\\\\xC3\x89"
              "clair.exe\","
              "\"title\":\"\xC3\x89"
              "clair \xEF\xBF\xBD\"}]");
}

TEST(RunningApps, VisibleWindowsSkipHiddenOwnedAndUntitledWindows) {
    FakeSystem system;
    system.top_level = {
        TopLevelWindow{1, 9, false, false, "hidden"},
        TopLevelWindow{2, 9, true, true, "owned"},
        TopLevelWindow{3, 9, true, false, ""},
        TopLevelWindow{4, 9, true, false, "kept"},
    };
    // Only window 4 is both shown and unowned and has a title; the result keeps handle, pid and
    // title.
    EXPECT_EQ(visible_windows(system), (std::vector<VisibleWindow>{{4, 9, "kept"}}));
}

TEST(RunningApps, NoWindowsGiveAnEmptyArray) {
    FakeSystem system;
    ExeInfoCache cache;
    // With no windows at all, the result is still an array, not null.
    EXPECT_EQ(list_running_apps(system, cache), Json::array());
}

}  // namespace
}  // namespace tarvex
