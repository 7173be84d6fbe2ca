// The sign-in entry as the session takes it: loaded and started by GLib itself, as GNOME
// and the desktops that start their entries through GLib do.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/fake_app_host.h"
#include "files/scratch_folder.h"
#include "host/autostart.h"

namespace tarvex::testing {
namespace {

struct AutostartUnderGlib : ::testing::Test {
    ScratchFolder scratch;
    FakeAppHost host;
    HostOperations operations;
    std::filesystem::path entry = scratch / "autostart" / "io.tarvex.desktop.desktop";
    std::filesystem::path started = scratch / "started";

    AutostartUnderGlib() { register_autostart_operations(operations, host, entry, "Tarvex"); }

    CommandResult call(const std::string& name) {
        std::optional<CommandResult> answer;
        operations.find(name)->body(
            Invocation{name, std::make_shared<const JsonDocument>(), "main"},
            [&](CommandResult r) { answer = std::move(r); });
        host.run_pending();
        return answer.value_or(CommandError{"<no answer>"});
    }

    // A stand-in for the program at `path` that writes down how it was started.
    std::filesystem::path program_at(const std::string& path) {
        const auto program = scratch.write(
            path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + started.string() + "'\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }
};

TEST_F(AutostartUnderGlib, StartsTheProgramWithTheMinimizedFlagFromAnyPathItAccepts) {
    const std::string paths[] = {
        "plain/tarvex",       "with space/Tarvex", "q\"uote/tarvex",      "$HOME`id`/tarvex",
        "back\\slash/tarvex", "Grün · ü/tarvex",   "semi;colon=x/tarvex", "it's [1]/tarvex",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        host.path = program_at(path);
        ASSERT_EQ(std::get<Json>(call("host.autostart.enable")), Json(nullptr));
        EXPECT_EQ(std::get<Json>(call("host.autostart.is_enabled")), Json(true));

        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
        ASSERT_NE(info, nullptr) << read_whole(entry);
        std::filesystem::remove(started);
        GError* error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
            << (error ? error->message : "");
        if (error)
            g_error_free(error);
        g_object_unref(info);
        for (int wait = 0; wait < 200 && read_whole(started).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(read_whole(started),
                  std::get<std::filesystem::path>(host.path).string() + "\n--minimized\n");
    }
}

// The entry older versions wrote for a path with a "%" is one GLib never starts: such a
// path is refused now, and the switch stays off.
TEST_F(AutostartUnderGlib, RefusesAPathGlibWouldNeverStart) {
    host.path = program_at("100%/tarvex");
    scratch.write(
        "autostart/io.tarvex.desktop.desktop",
        "[Desktop Entry]\nType=Application\nName=Tarvex\nExec=\"" +
            std::get<std::filesystem::path>(host.path).parent_path().parent_path().string() +
            "/100%%/tarvex\" --minimized\n");
    EXPECT_EQ(g_desktop_app_info_new_from_filename(entry.c_str()), nullptr);
    EXPECT_EQ(std::get<Json>(call("host.autostart.is_enabled")), Json(false));
    EXPECT_NE(std::get<CommandError>(call("host.autostart.enable")).message.find("\"%\""),
              std::string::npos);
}

}  // namespace
}  // namespace tarvex::testing
