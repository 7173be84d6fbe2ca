/*
 * Tests the check_update and install_update commands end to end against the release fixture's
 * service. The cases cover checks answering a version or null, rejections when the updater cannot
 * be built or the service fails, signature and version checks, download limits, the install lock
 * and installs serialised against each other. install() replaces the real restart with a seam that
 * records the program path and throws, so a successful install reads "restarted". outcome()
 * flattens either result kind to one string, so each case compares as text. expect_not_installed()
 * checks that the program file is unchanged, the folder holds only that file, and no restart
 * happened.
 */
#include "updater/update_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "updater/release_fixture.h"

namespace tarvex {
namespace {

using testing::kNewProgram;
using testing::kOldProgram;
using testing::read_whole;

// The text of a rejection, or the answer as JSON text.
std::string outcome(const CommandResult& result) {
    // Rejections become their message and answers their JSON dump, so "no update" reads "null" and
    // a version reads with its quotes.
    if (auto* error = std::get_if<CommandError>(&result))
        return error->message;
    return std::get<Json>(result).dump();
}

struct Restart : std::exception {};

class UpdateCommands : public testing::ReleaseFixture {
  protected:
    // Install with a restart seam that records the program file and ends the command, as
    // the real restart ends the process.
    std::string install() {
        // The seam throws so install_update does not go on after the restart, much as a real
        // restart would leave nothing to go on. The catch below turns that into "restarted".
        UpdaterContext context(settings(), [this](const std::filesystem::path& path) {
            restarted_with.push_back(path);
            throw Restart{};
        });
        try {
            return outcome(install_update(context));
        } catch (const Restart&) {
            return "restarted";
        }
    }

    // The program file is untouched and nothing was left beside it.
    void expect_not_installed() {
        EXPECT_EQ(read_whole(executable()), kOldProgram);
        // One entry means no download file was left beside the program.
        EXPECT_EQ(testing::count_entries(folder.path()), 1);
        EXPECT_TRUE(restarted_with.empty());
    }

    std::vector<std::filesystem::path> restarted_with;
};

TEST_F(UpdateCommands, CheckAnswersTheNewVersionOrNull) {
    publish("0.2.0");
    EXPECT_EQ(outcome(check_update(settings())), R"("0.2.0")");
    // Both the running version 0.1.0 and an older one answer null, and install refuses them with
    // the same plain message.
    for (std::string_view version : {"0.1.0", "0.0.3"}) {
        publish(version);
        EXPECT_EQ(outcome(check_update(settings())), "null") << version;
        EXPECT_EQ(install(), "No update is available.") << version;
    }
    expect_not_installed();
}

TEST_F(UpdateCommands, AnUpdaterThatCannotBeBuiltIsUnavailable) {
    // Applies one change to the fixture settings and requires install to reject with exactly the
    // check's text.
    const auto rejected = [this](auto change) {
        auto changed = settings();
        change(changed);
        UpdaterContext context(changed);
        const std::string checked = outcome(check_update(changed));
        EXPECT_EQ(outcome(install_update(context)), checked);
        return checked;
    };
    EXPECT_EQ(rejected([](UpdaterSettings& s) { s.public_key = "bm90IGEga2V5"; }),
              "updater unavailable: the update public key is invalid: the public key is not a "
              "minisign public-key file");
    // A plain-http address on another host is refused, while the fixture's own http endpoint on
    // localhost is accepted by the other tests.
    EXPECT_EQ(rejected([](UpdaterSettings& s) { s.endpoint = "http://example.com/latest.json"; }),
              "updater unavailable: the update endpoint is refused: the address "
              "http://example.com/latest.json does not use https");
    EXPECT_EQ(rejected([](UpdaterSettings& s) { s.current_version = "0.1"; }),
              "updater unavailable: the program version \"0.1\" is not a semantic version");
    // None of the three unbuildable cases reaches the service.
    EXPECT_EQ(service.requests_to("/api/v1/updater/latest.json"), 0);
}

// A check that failed on the service's side or on the way to it speaks as the share
// dialog does of the same service.
TEST_F(UpdateCommands, AFailedCheckRejectsBothCommands) {
    const std::string manifest = "/api/v1/updater/latest.json";
    const auto both = [this] {
        const std::string checked = outcome(check_update(settings()));
        EXPECT_EQ(install(), checked);
        return checked;
    };
    // Nothing is published yet, so the manifest path answers 404.
    EXPECT_EQ(both(), "Checking for updates failed (HTTP 404). Try again later.");

    const struct {
        const char* what;
        Json fault;
        std::string rejected;
    } cases[] = {
        {"a server error",
         {{"kind", "status"}, {"status", 500}},
         "Checking for updates failed (HTTP 500). Try again later."},
        {"an answer that is no JSON",
         {{"kind", "malformed"}},
         "localhost sent an unexpected answer."},
        {"a connection broken off",
         {{"kind", "drop"}},
         "Couldn't reach localhost. Check your connection and try again."},
        {"an answer beyond what is read",
         {{"kind", "stream"}, {"bytes", 2 * 1024 * 1024}},
         "localhost sent an answer too large to read."},
    };
    // Each case scripts its fault on the manifest path, then both commands must give the same
    // text; the 2 MiB stream is more than the checker reads for a manifest.
    for (const auto& each : cases) {
        Json fault = each.fault;
        fault["path"] = manifest;
        service.fault(fault);
        EXPECT_EQ(both(), each.rejected) << each.what;
    }
    expect_not_installed();
}

TEST_F(UpdateCommands, ASilentServerFailsTheCheckAtTheStallLimit) {
    // "stall" sends nothing. The check must give up through its own stall limit, well under 20 s.
    service.fault({{"path", "/api/v1/updater/latest.json"}, {"kind", "stall"}});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(check_update(settings())),
              "Couldn't reach localhost. Check your connection and try again.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(UpdateCommands, InstallsAVerifiedPackageAndRestartsIntoIt) {
    publish("0.2.0");
    EXPECT_EQ(install(), "restarted");
    EXPECT_EQ(restarted_with, std::vector{executable()});
    EXPECT_EQ(read_whole(executable()), kNewProgram);
    struct stat info {};
    ASSERT_EQ(::stat(executable().c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving the mode the new program was given:
    // executable, 0755.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(testing::count_entries(folder.path()), 1);

    const Json log = service.log();
    // Exactly two requests reach the service: the manifest and then the package, asked for as
    // application/octet-stream.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["path"], "/downloads/package");
    EXPECT_EQ(log[1]["headers"]["accept"], "application/octet-stream");
}

TEST_F(UpdateCommands, DownloadStatusesOutside2xxRejectWithTheirReasonPhrase) {
    const struct {
        int status;
        std::string expected;
    } cases[] = {
        {200, "restarted"},
        {299, "restarted"},
        {300, "installing update: `Download request failed with status: 300 Multiple Choices`"},
        {404, "installing update: `Download request failed with status: 404 Not Found`"},
        {500,
         "installing update: `Download request failed with status: 500 Internal Server Error`"},
        {599,
         "installing update: `Download request failed with status: 599 <unknown status "
         "code>`"},
    };
    publish("0.2.0");
    for (const auto& each : cases) {
        // The old program is rewritten before each case, so an earlier success does not carry
        // over.
        testing::write_file(executable(), kOldProgram);
        // The faulty answer carries the real package bytes, so only the status decides whether it
        // installs.
        service.fault({{"path", "/downloads/package"},
                       {"kind", "status"},
                       {"status", each.status},
                       {"body", std::string(kNewProgram)},
                       {"contentType", "application/octet-stream"},
                       {"times", 1}});
        EXPECT_EQ(install(), each.expected) << each.status;
        // Statuses below 300 install: 299 installs, while 300 leaves the old program in place.
        const bool installed = each.status < 300;
        EXPECT_EQ(read_whole(executable()), installed ? kNewProgram : kOldProgram) << each.status;
    }
}

TEST_F(UpdateCommands, ABrokenOffDownloadIsNotInstalled) {
    // A 64 KiB package gives truncate and drop room to break the answer off partway.
    publish("0.2.0", std::string(64 * 1024, 'x'));
    for (const char* kind : {"truncate", "drop"}) {
        service.fault({{"path", "/downloads/package"}, {"kind", kind}, {"times", 1}});
        const std::string result = install();
        EXPECT_TRUE(result.starts_with("installing update: the request to " + service.origin() +
                                       "/downloads/package failed: "))
            << result;
    }
    // The stall comes after 100 bytes. The expected text shows the idle limit in the fixture
    // settings is 1 s.
    service.fault(
        {{"path", "/downloads/package"}, {"kind", "stall"}, {"bytes", 100}, {"times", 1}});
    const std::string stalled = install();
    EXPECT_TRUE(stalled.ends_with(" failed: nothing arrived for 1 s")) << stalled;
    expect_not_installed();
}

TEST_F(UpdateCommands, APackageThatDoesNotVerifyIsNeverInstalled) {
    const auto other = testing::TestKey::generate();
    const std::string signature = sign_release("0.2.0", kNewProgram);
    const std::string changed_comment =
        testing::with_line(signature, 2, "trusted comment: version:9.9.9");
    const struct {
        const char* what;
        std::string package;
        std::string signature;
        std::string expected;
    } cases[] = {
        {"another key", std::string(kNewProgram), other.sign(kNewProgram, "version:0.2.0"),
         "installing update: the signature was made with key " + key_id_text(other.id) +
             ", not with the update key " + key_id_text(key.id)},
        {"tampered package", std::string(kNewProgram) + "rm -rf ~\n", signature,
         "installing update: the signature does not match the package"},
        {"tampered trusted comment", std::string(kNewProgram), changed_comment,
         "installing update: the trusted comment's signature does not verify"},
        {"not a signature file", std::string(kNewProgram),
         "RWQ=", "installing update: the signature is not a minisign signature"},
        {"no signature", std::string(kNewProgram), "",
         "installing update: the update has no signature"},
    };
    // Each case republishes version 0.2.0 with its own package and signature, and must leave the
    // old program untouched.
    for (const auto& each : cases) {
        publish_signed("0.2.0", each.package, each.signature);
        EXPECT_EQ(install(), each.expected) << each.what;
        expect_not_installed();
    }
}

// An older build signed by the release key cannot be replayed as a newer version: the
// signature vouches for one version, which must be the announced one and newer than the
// running one. Refused before anything is downloaded.
TEST_F(UpdateCommands, APackageSignedForAnotherVersionIsNeverInstalled) {
    // Over 900 KiB of pre-release text, far past the 64-character cap on the signed version.
    const std::string long_version = "0.2.0-" + std::string(900 * 1024, 'a');
    const struct {
        const char* what;
        std::string signature;
        std::string expected;
    } cases[] = {
        {"an older release", sign_release("0.1.0", kNewProgram),
         "installing update: the package is signed as version 0.1.0, not as the announced 0.2.0"},
        {"a later release", sign_release("0.3.0", kNewProgram),
         "installing update: the package is signed as version 0.3.0, not as the announced 0.2.0"},
        {"no version", key.sign(kNewProgram),
         "installing update: the signature does not name the version it signs"},
        {"two versions", key.sign(kNewProgram, "version:0.2.0\tversion:0.1.0"),
         "installing update: the signature names more than one version"},
        {"a version too long to read", key.sign(kNewProgram, "version:" + long_version),
         "installing update: the signed version is longer than 64 characters"},
    };
    for (const auto& each : cases) {
        publish_signed("0.2.0", kNewProgram, each.signature);
        EXPECT_EQ(install(), each.expected) << each.what;
        expect_not_installed();
    }
    // Every rejection above comes from the signature's trusted comment, before the package is
    // fetched.
    EXPECT_EQ(service.requests_to("/downloads/package"), 0);

    // The manifest's own version text is capped as well.
    publish_signed(long_version, kNewProgram, sign_release("0.2.0", kNewProgram));
    // A manifest whose version is that long fails the check as an unexpected answer.
    EXPECT_EQ(outcome(check_update(settings())), "localhost sent an unexpected answer.");

    // Only a newer version installs, even when the signature agrees with the update.
    auto built = Updater::build(settings());
    ASSERT_FALSE(failure_of(built));
    const Update same{.version = "0.1.0",
                      .pub_date = {},
                      .notes = {},
                      .url = service.put_file("same", kNewProgram),
                      .signature = sign_release("0.1.0", kNewProgram)};
    const auto refused = std::get<Updater>(built).install(same);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description,
              "the signed version 0.1.0 is not newer than the running version 0.1.0");
    expect_not_installed();
}

// The package goes straight to a file beside the program, never whole into memory; a
// server that drips, streams without end or never finishes is given up within the
// limits, leaves nothing behind and frees the install lock.
TEST_F(UpdateCommands, ADownloadOutsideTheLimitsIsGivenUpAndFreesTheInstallLock) {
    // A 256 KiB package, so each fault below breaks in before the download can finish.
    const std::string package(256 * 1024, 'p');
    publish("0.2.0", package);
    const std::string failed =
        "installing update: the request to " + service.origin() + "/downloads/package failed: ";
    const struct {
        const char* what;
        Json fault;
        std::function<void(UpdaterSettings&)> limits;
        std::string expected;
    } cases[] = {
        {"a drip",
         {{"kind", "drip"}, {"bytes", 1}, {"ms", 50}},
         [](UpdaterSettings&) {},
         failed + "it was slower than 1000 bytes a second for 3 s"},
        {"an endless stream",
         {{"kind", "stream"}},
         [](UpdaterSettings& s) { s.max_package = 8 * 1024 * 1024; },
         failed + "the answer is larger than 8388608 bytes"},
        {"a download that never finishes",
         {{"kind", "drip"}, {"bytes", 4000}, {"ms", 100}},
         [](UpdaterSettings& s) { s.limits.deadline = std::chrono::seconds(2); },
         failed + "it did not end within 2 s"},
    };
    for (const auto& each : cases) {
        Json fault = each.fault;
        fault["path"] = "/downloads/package";
        fault["times"] = 1;
        service.fault(fault);
        auto changed = settings();
        each.limits(changed);
        // Any restart fails the test; each of these downloads must be given up.
        UpdaterContext context(changed,
                               [](const std::filesystem::path&) { FAIL() << "restarted"; });

        // Runs the install on another thread so the test can look into the folder while bytes
        // still arrive.
        auto result = std::async(std::launch::async, [&] { return install_update(context); });
        if (std::string_view(each.what) == "a drip") {
            // Meanwhile the bytes so far sit in a private file beside the program.
            bool streamed_to_disk = false;
            while (!streamed_to_disk &&
                   result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
                // Looks for a ".tarvex.update-" file that already has bytes and that others cannot
                // read.
                for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
                    const std::string name = entry.path().filename().string();
                    streamed_to_disk |=
                        name.starts_with(".tarvex.update-") && entry.file_size() > 0 &&
                        (entry.status().permissions() & std::filesystem::perms::others_read) ==
                            std::filesystem::perms::none;
                }
            }
            EXPECT_TRUE(streamed_to_disk);
        }
        EXPECT_EQ(outcome(result.get()), each.expected) << each.what;
        expect_not_installed();
        // try_lock succeeding shows the failed install released install_mutex. Unlocking at once
        // lets the next case start with it free.
        ASSERT_TRUE(context.install_mutex.try_lock()) << each.what;
        context.install_mutex.unlock();
    }
    // The lock is free and the next install goes through.
    EXPECT_EQ(install(), "restarted");
    // The folder's earlier failures left nothing in the way, and the full 256 KiB package is
    // installed.
    EXPECT_EQ(read_whole(executable()), package);
}

TEST_F(UpdateCommands, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
    publish("0.2.0");
    // Not a folder at all: the one failure root cannot write past either.
    testing::write_file(folder.path() / "file", "x");
    auto changed = settings();
    // The program's folder is a regular file, so creating the download file beside the program
    // fails with ENOTDIR.
    changed.executable = folder.path() / "file" / "tarvex";
    UpdaterContext context(changed, [](const std::filesystem::path&) { FAIL() << "restarted"; });
    // The message ends with the system's own text for the error.
    EXPECT_EQ(outcome(install_update(context)), "installing update: cannot create a file in " +
                                                    (folder.path() / "file").string() +
                                                    ": Not a directory");
}

// Two installs at once: the second waits for the first, finds the program replaced and
// only restarts into it; one download, one write.
TEST_F(UpdateCommands, TwoInstallsAtOnceAreSerialised) {
    publish("0.2.0");
    std::mutex mutex;
    std::condition_variable changed;
    int restarts = 0;
    bool release_first = false;
    std::vector<std::string> programs_at_restart;
    // Reads the program file at each restart. The first restart blocks until release_first,
    // holding the first install in its restart while the second one starts.
    UpdaterContext context(settings(), [&](const std::filesystem::path& path) {
        std::unique_lock lock(mutex);
        programs_at_restart.push_back(read_whole(path));
        ++restarts;
        changed.notify_all();
        if (restarts == 1)
            changed.wait(lock, [&] { return release_first; });
    });

    auto first = std::async(std::launch::async, [&] { return install_update(context); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return restarts == 1; }));
    }
    // Started only after the first has installed and is blocked in its restart.
    auto second = std::async(std::launch::async, [&] { return install_update(context); });
    // The second has checked and now waits while the first is restarting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until the second install's manifest request is logged as the second one, bounded at 20
    // s. The extra 100 ms below lets it reach the install lock.
    while (service.requests_to("/api/v1/updater/latest.json") < 2 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard lock(mutex);
        // Still one restart: the second install waits for the first instead of downloading or
        // restarting on its own.
        EXPECT_EQ(restarts, 1);
        release_first = true;
        changed.notify_all();
    }
    first.get();
    second.get();
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(programs_at_restart, (std::vector<std::string>(2, std::string(kNewProgram))));
    // One download and one file in the folder: the second install found the program already
    // replaced and only restarted.
    EXPECT_EQ(service.requests_to("/downloads/package"), 1);
    EXPECT_EQ(testing::count_entries(folder.path()), 1);
}

TEST(UpdaterSettingsOfTheProgram, BuildAnUpdaterForTheRunningProgram) {
    // Builds settings from the real program configuration. On Linux, /proc/self/exe resolves to
    // this test binary.
    const UpdaterSettings settings = updater_settings(build_app_config());
    EXPECT_TRUE(settings.endpoint.ends_with("/api/v1/updater/latest.json"));
    EXPECT_EQ(settings.current_version, "0.1.0");
    EXPECT_EQ(settings.executable, std::filesystem::canonical("/proc/self/exe"));
    const auto built = Updater::build(settings);
    EXPECT_FALSE(failure_of(built)) << std::get<UpdaterError>(built).description;
}

TEST(UpdaterCommandTable, HoldsBothCommandsAsTasks) {
    UpdaterSettings settings;
    settings.public_key = "bm90IGEga2V5";
    settings.endpoint = "https://service.example/api/v1/updater/latest.json";
    settings.current_version = "0.1.0";
    // The invalid key makes the updater unbuildable, so both command bodies must reject with the
    // "updater unavailable: " prefix.
    UpdaterContext context(settings);
    const auto commands = updater_commands(context);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].name, "check_update");
    EXPECT_EQ(commands[1].name, "install_update");
    for (const auto& command : commands) {
        EXPECT_EQ(command.route, Route::task);
        // Calls each body with the command's own name, empty arguments and the label "main".
        const auto result = command.body(Invocation{command.name, {}, "main"});
        EXPECT_TRUE(outcome(result).starts_with("updater unavailable: ")) << command.name;
    }
}

}  // namespace
}  // namespace tarvex
