/*
 * Drives probe_foreground_window over a FakeSystem whose foreground handle and window table say
 * what is in front. It checks the ForegroundInfo built from them: handle, process id, lower-cased
 * program name, whether the client rect is usable, and that rect.
 */
#include "overlay/foreground.h"

#include <gtest/gtest.h>

#include "fakes/fake_system.h"

namespace tarvex {
namespace {

using testing::FakeSystem;
using testing::FakeWindow;

TEST(ProbeForegroundWindow, ReportsEachFallback) {
    const ScreenRect client{100, 50, 900, 650};
    struct Case {
        const char* name;
        WindowHandle foreground;
        std::optional<FakeWindow> window;  // nullopt: the window vanished
        ForegroundInfo expected;
    };
    // FakeWindow holds the process id, the minimised flag, the client rect and the frame rect. The
    // bool after the name marks the client rect as usable. That takes a readable, non-empty rect
    // on a window that isn't minimised; {10,10,10,20} has zero width and fails.
    const Case cases[] = {
        {"no window in front", 0, FakeWindow{7, false, std::nullopt, std::nullopt},
         ForegroundInfo{}},
        {"a normal window",
         5,
         FakeWindow{7, false, client, client},
         {5, 7, "game.exe", true, 100, 50, 900, 650}},
        {"minimised", 5, FakeWindow{7, true, client, client}, {5, 7, "game.exe", false}},
        {"client area unreadable",
         5,
         FakeWindow{7, false, std::nullopt, client},
         {5, 7, "game.exe", false}},
        {"zero width",
         5,
         FakeWindow{7, false, ScreenRect{10, 10, 10, 20}, client},
         {5, 7, "game.exe", false}},
        {"unknown program",
         5,
         FakeWindow{8, false, client, client},
         {5, 8, "", true, 100, 50, 900, 650}},
        {"window vanished", 5, std::nullopt, {5, 0, "", false}},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        system.image_paths[7] = "C:\\Games\\GAME.exe";
        system.foreground = c.foreground;
        // A case without a window leaves handle 5 out of the table. The probe keeps the handle but
        // reports pid 0 and no name.
        if (c.window)
            system.windows[5] = *c.window;
        ExeInfoCache cache;
        EXPECT_EQ(probe_foreground_window(system, cache), c.expected) << c.name;
    }
}

TEST(ProbeForegroundWindow, CarriesTheSessionKindWithNoWindowInFront) {
    FakeSystem system;
    system.session = DesktopSession::wayland;
    ExeInfoCache cache;
    // Even with no window in front, the session kind is filled in.
    const ForegroundInfo fg = probe_foreground_window(system, cache);
    EXPECT_EQ(fg.hwnd, 0u);
    EXPECT_EQ(fg.session, DesktopSession::wayland);
}

}  // namespace
}  // namespace tarvex
