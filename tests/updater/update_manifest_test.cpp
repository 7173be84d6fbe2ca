/*
 * Checks read_update_manifest against a running version of 0.1.0 and the linux-x86_64 target. It
 * covers which manifest versions count as an update, which fields are copied from the matching
 * platform entry, and the text of each failure. The result is a variant holding either a failure,
 * found with failure_of, or an optional Update that is empty when nothing newer is offered. The
 * local read helper folds both outcomes into one string so that cases compare as plain text.
 */
#include "updater/update_manifest.h"

#include <gtest/gtest.h>

namespace tarvex {
namespace {

// Dereferenced without a check, so the whole test binary relies on "0.1.0" parsing; every case
// below is compared against this version.
const SemVer kRunning = *parse_semver("0.1.0");
constexpr std::string_view kTarget = "linux-x86_64";

// The description of the failure, "none" or the update's version.
std::string read(std::string_view text) {
    auto read = read_update_manifest(text, kRunning, kTarget);
    if (auto* error = failure_of(read))
        return error->description;
    // Reached only when failure_of found no failure, so the variant must hold the optional Update
    // alternative.
    const auto& update = std::get<std::optional<Update>>(read);
    // An empty optional means the manifest's version does not rank above kRunning.
    return update ? update->version : "none";
}

// Builds a manifest whose linux-x86_64 entry has an https url and a signature, so only the version
// decides whether an update is found.
std::string with_version(std::string_view version) {
    return R"({"version": ")" + std::string(version) +
           R"(", "platforms": {"linux-x86_64": {"url": "https://x.example/p", "signature": "s"}}})";
}

TEST(UpdateManifest, ReadsTheUpdateForThisPlatform) {
    const auto read = read_update_manifest(R"({
        "version": "0.2.0", "pub_date": "2024-05-01T10:00:00Z", "notes": "Faster",
        "platforms": {
            "windows-x86_64": {"url": "https://x.example/win", "signature": "w"},
            "linux-x86_64": {"url": "https://x.example/linux", "signature": "sig"}}})",
                                           kRunning, kTarget);
    ASSERT_FALSE(failure_of(read));
    const auto& update = std::get<std::optional<Update>>(read);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, "0.2.0");
    EXPECT_EQ(update->pub_date, "2024-05-01T10:00:00Z");
    EXPECT_EQ(update->notes, "Faster");
    EXPECT_EQ(update->url, "https://x.example/linux");
    EXPECT_EQ(update->signature, "sig");
}

TEST(UpdateManifest, OnlyAHigherPrecedenceIsAnUpdate) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0.1.0", "none"},
        {"0.1.0+build.7", "none"},
        {"0.0.9", "none"},
        {"0.1.0-rc.1", "none"},
        {"0.1.1-rc.1", "0.1.1-rc.1"},
        {"0.2.0", "0.2.0"},
        {"1.0.0+meta", "1.0.0+meta"},
    };
    for (auto [version, expected] : cases)
        EXPECT_EQ(read(with_version(version)), expected) << version;
}

TEST(UpdateManifest, ReportsEachFault) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"version": "0.2.0", )", "the update manifest is not JSON: "},
        {"", "the update manifest is not JSON: "},
        {"[]", "the update manifest is not a JSON object"},
        {"{}", "the update manifest has no version"},
        {R"({"version": 2})", "the update manifest has no version"},
        {R"({"version": "v0.2.0"})",
         "the update manifest version \"v0.2.0\" is not a semantic version"},
        {R"({"version": "0.2"})", "the update manifest version \"0.2\" is not a semantic version"},
        {R"({"version": "0.2.0"})", "the update manifest has no platforms"},
        {R"({"version": "0.2.0", "platforms": []})", "the update manifest has no platforms"},
        {R"({"version": "0.2.0", "platforms": {"windows-x86_64": {}}})",
         "the update manifest has no entry for linux-x86_64"},
        {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"signature": "s"}}})",
         "the update manifest entry for linux-x86_64 has no url"},
        {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "http://x.example/p", "signature": "s"}}})",
         "the address http://x.example/p does not use https"},
        {R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "file:///bin/sh", "signature": "s"}}})",
         "the address file:///bin/sh does not use https"},
    };
    for (auto [text, expected] : cases) {
        // Compared by prefix because the JSON failures end with the parser's own message, which
        // the cases leave open; the two https cases also end at the expected text.
        EXPECT_TRUE(read(text).starts_with(expected)) << text << "\n  gave: " << read(text);
    }
}

// Only the install needs the signature; the check still tells the version.
TEST(UpdateManifest, LeavesAMissingSignatureToTheInstall) {
    const auto read = read_update_manifest(
        R"({"version": "0.2.0", "platforms": {"linux-x86_64": {"url": "https://x.example/p"}}})",
        kRunning, kTarget);
    ASSERT_FALSE(failure_of(read));
    const auto& update = std::get<std::optional<Update>>(read);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->signature, "");
}

// An equal version with no linux-x86_64 entry is not a fault, so the platform entry is only
// required once the version is newer.
TEST(UpdateManifest, NeedsNoEntryForThisPlatformWithoutAnUpdate) {
    EXPECT_EQ(read(R"({"version": "0.1.0", "platforms": {"windows-x86_64": {}}})"), "none");
}

}  // namespace
}  // namespace tarvex
