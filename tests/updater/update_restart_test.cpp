// The whole install with the real restart, run in a copy of a program.

#include <gtest/gtest.h>
#include <unistd.h>

#include "updater/child_process.h"
#include "updater/release_fixture.h"

namespace tarvex {
namespace {

// Each test starts with the probe program copied over the fixture's executable, so running that
// executable runs install_update against the fixture's published release.
class InstallAndRestart : public testing::ReleaseFixture {
  protected:
    InstallAndRestart() {
        std::filesystem::copy_file(TARVEX_UPDATE_PROBE, executable(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The probe reads the service origin and the trusted key from these variables; MARKER tells
    // the recording program where to write.
    std::vector<std::string> environment() const {
        return {"TARVEX_SERVICE_BASE_URL=" + service.origin(),
                "TARVEX_TEST_UPDATE_KEY=" + key.public_key_base64(),
                "MARKER=" + (folder.path() / "marker").string()};
    }
};

// The new program writes the arguments it was started with beside itself.
constexpr std::string_view kRecordingProgram =
    "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$MARKER\"\n";

TEST_F(InstallAndRestart, ReplacesTheProgramAndStartsItWithTheSameArguments) {
    publish("0.2.0", kRecordingProgram);
    const auto finished =
        testing::run_to_end({executable().string(), "--minimized", "two words"}, environment());
    EXPECT_EQ(finished.exit_code, 0) << finished.output;
    EXPECT_EQ(testing::read_whole(executable()), kRecordingProgram);
    // $0 is the path the program was started by, so the marker holds that path followed by each
    // argument on its own line.
    EXPECT_EQ(testing::read_whole(folder.path() / "marker"),
              executable().string() + "\n--minimized\ntwo words\n");
}

TEST_F(InstallAndRestart, AFolderTheUserCannotWriteGivesTheSystemsReason) {
    publish("0.2.0", kRecordingProgram);
    const std::string before = testing::read_whole(executable());
    std::vector<std::string> command = {executable().string()};
    // Root ignores the folder's permission bits, so the write failure is produced by running as
    // uid and gid 65534 under a 0755 folder instead.
    if (::geteuid() == 0) {
        // Root writes everywhere: run as an ordinary user beneath root's folder.
        command.insert(command.begin(),
                       {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    } else {
        // 0555 takes away the owner's write bit, so creating the replacement file in the folder
        // fails.
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));
    }
    const auto finished = testing::run_to_end(command, environment());
    // Restored before the checks so that a failed expectation still leaves the folder removable.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    // The probe returns 3 only when install_update returned, so no restart happened; the unchanged
    // executable and the absent marker confirm it.
    EXPECT_EQ(finished.exit_code, 3);
    EXPECT_EQ(finished.output, "installing update: cannot create a file in " +
                                   folder.path().string() + ": Permission denied\n");
    EXPECT_EQ(testing::read_whole(executable()), before);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "marker"));
}

}  // namespace
}  // namespace tarvex
