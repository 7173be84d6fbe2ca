/*
 * Checks the argument list pkexec_command builds to relaunch the program as root: pkexec running
 * /usr/bin/env with a chosen set of VAR=value assignments, followed by the program and its flag.
 * command_for feeds it a fixed map in place of the real environment and a process id of 4242. Each
 * case can therefore state exactly which variables are passed on, which are dropped, and which
 * folder defaults are filled in from the home.
 */
#include "platform/gtk/elevation.h"

#include <gtest/gtest.h>

#include <map>

#include "files/scratch_folder.h"

namespace tarvex::gtk {
namespace {

using Variables = std::map<std::string, std::string>;
using Command = std::vector<std::string>;

Command command_for(const Variables& variables,
                    const std::filesystem::path& program = "/opt/tarvex/tarvex") {
    // Answers nullopt for any name the map lacks, the way an unset environment variable would
    // read.
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
    return pkexec_command(program, "--elevated-relaunch", lookup, {}, 4242);
}

TEST(PkexecCommand, HandsOnTheUsersFoldersDisplayAndSessionBus) {
    // A real, empty folder serves as the home, so the search for an authority file inside it finds
    // nothing.
    ScratchFolder home;
    struct Case {
        const char* name;
        Variables variables;
        Command expected_assignments;
    };
    const std::string h = home.path().string();
    // LD_PRELOAD is set in the first case but missing from its expected list, so only the named
    // variables cross over. The expected order is not the map's alphabetical one, so
    // pkexec_command fixes the order itself.
    const Case cases[] = {
        {"every variable set",
         {{"HOME", h},
          {"XDG_CONFIG_HOME", "/cfg"},
          {"XDG_DATA_HOME", "/data"},
          {"XDG_CACHE_HOME", "/cache"},
          {"XDG_RUNTIME_DIR", "/run/user/1000"},
          {"DISPLAY", ":1"},
          {"XAUTHORITY", "/run/user/1000/xauth_AbC"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
          {"LD_PRELOAD", "/evil.so"}},
         {"HOME=" + h, "XDG_CONFIG_HOME=/cfg", "XDG_DATA_HOME=/data", "XDG_CACHE_HOME=/cache",
          "XDG_RUNTIME_DIR=/run/user/1000", "DISPLAY=:1",
          "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
          "XAUTHORITY=/run/user/1000/xauth_AbC"}},
        // The folders the copy would otherwise take from root's home are named, relative
        // values counting as unset; no authority file and none in the home: none passed.
        {"only a home",
         {{"HOME", h}, {"XDG_CONFIG_HOME", "relative/cfg"}, {"DISPLAY", ":0"}},
         {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/.config", "XDG_DATA_HOME=" + h + "/.local/share",
          "XDG_CACHE_HOME=" + h + "/.cache", "DISPLAY=:0"}},
        // Without a home, nothing can be named for the folders.
        {"nothing but a display", {{"DISPLAY", ":0"}}, {"DISPLAY=:0"}},
    };
    for (const Case& c : cases) {
        Command expected = {"pkexec", "/usr/bin/env"};
        expected.insert(expected.end(), c.expected_assignments.begin(),
                        c.expected_assignments.end());
        expected.insert(expected.end(), {"/opt/tarvex/tarvex", "--elevated-relaunch"});
        EXPECT_EQ(command_for(c.variables), expected) << c.name;
    }
}

TEST(PkexecCommand, NamesTheUsualAuthorityFileWhereXauthorityIsNotSet) {
    ScratchFolder home;
    home.write(".Xauthority", "cookie");
    // Only HOME and DISPLAY are given, and the .Xauthority written into the home must then appear
    // exactly once as XAUTHORITY.
    const Command command = command_for({{"HOME", home.path().string()}, {"DISPLAY", ":0"}});
    EXPECT_EQ(
        std::count(command.begin(), command.end(), "XAUTHORITY=" + (home / ".Xauthority").string()),
        1);
}

TEST(PkexecCommand, AProgramPathEnvWouldTakeForAnAssignmentIsReachedThroughThisProcess) {
    // env would read a path containing "=" as one more assignment. The test therefore expects
    // /proc/4242/exe, built from the process id command_for passes, in the program's place.
    const Command command = command_for({{"HOME", "/home/u"}}, "/opt/a=b/tarvex");
    ASSERT_GE(command.size(), 2u);
    EXPECT_EQ(command[command.size() - 2], "/proc/4242/exe");
    EXPECT_EQ(command.back(), "--elevated-relaunch");
}

}  // namespace
}  // namespace tarvex::gtk
