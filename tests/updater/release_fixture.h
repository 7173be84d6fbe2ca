/*
 * Gives updater tests a ReleaseFixture and file helpers. The fixture writes an executable old
 * program into a scratch folder, generates a signing key, and builds UpdaterSettings that point at
 * the service's manifest URL with that key's public half. publish() signs a package with the key
 * and a "version:<v>" trusted comment, serves it from the service, and publishes a manifest with
 * one platform entry for update_target(). Tests call publish or publish_signed before running the
 * updater, and can pass their own signature to publish_signed.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/scratch_folder.h"
#include "updater/service_stand_in.h"
#include "updater/test_keys.h"
#include "updater/updater.h"

namespace tarvex::testing {

inline constexpr std::string_view kOldProgram = "#!/bin/sh\necho old program\n";
inline constexpr std::string_view kNewProgram = "#!/bin/sh\necho new program 0.2.0\n";

using ::tarvex::read_whole;
using ::tarvex::ScratchFolder;

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts only the folder's direct entries, not those in subfolders.
inline int count_entries(const std::filesystem::path& folder) {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder),
                                          std::filesystem::directory_iterator()));
}

// The stand-in serving a release signed with a test key, and a folder holding a
// stand-in for the installed program.
class ReleaseFixture : public ::testing::Test {
  protected:
    ReleaseFixture() {
        write_file(executable(), kOldProgram);
        // Mode 0755 makes the old program executable, as an installed one would be.
        std::filesystem::permissions(executable(), std::filesystem::perms(0755));
    }

    std::filesystem::path executable() const { return folder.path() / "tarvex"; }

    UpdaterSettings settings() const {
        UpdaterSettings settings;
        settings.endpoint = service.manifest_url();
        settings.public_key = key.public_key_base64();
        // The current version 0.1.0 is below the 0.2.0 that publish() uses by default, so that
        // release counts as newer.
        settings.current_version = "0.1.0";
        settings.executable = executable();
        // A one-second stall limit and a 30-second deadline let stalled downloads fail within a
        // test's time.
        settings.limits = {.connect_timeout = std::chrono::seconds(5),
                           .stall_limit = std::chrono::seconds(1),
                           .minimum_speed = 1000,
                           .speed_window = std::chrono::seconds(3),
                           .deadline = std::chrono::seconds(30)};
        return settings;
    }

    Json manifest(std::string_view version, const std::string& url, const std::string& signature) {
        return Json{{"version", version},
                    {"pub_date", "2024-05-01T10:00:00Z"},
                    {"notes", "Faster overlay"},
                    {"platforms",
                     {{std::string(update_target()), {{"url", url}, {"signature", signature}}}}}};
    }

    // A release signature of `package` as `version`, the way the release steps make it.
    std::string sign_release(std::string_view version, std::string_view package) const {
        return key.sign(package, "version:" + std::string(version));
    }

    // Publishes `version` with `package` at /downloads/package and its signature.
    void publish(std::string_view version = "0.2.0", std::string_view package = kNewProgram) {
        publish_signed(version, package, sign_release(version, package));
    }

    void publish_signed(std::string_view version, std::string_view package,
                        const std::string& signature) {
        // put_file returns the URL at which the service serves the bytes, and the manifest points
        // there.
        const std::string url = service.put_file("package", package);
        service.publish_release(manifest(version, url, signature));
    }

    ServiceStandIn service;
    // Each fixture generates a new key, so signatures made in one test cannot verify in another.
    TestKey key = TestKey::generate();
    ScratchFolder folder;
};

}  // namespace tarvex::testing
