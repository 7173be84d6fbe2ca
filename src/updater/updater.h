#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "updater/http_get.h"
#include "updater/minisign.h"
#include "updater/outcome.h"
#include "updater/semver.h"
#include "updater/update_manifest.h"

namespace tarvex {

struct UpdaterSettings {
    std::string endpoint;         // URL of the update manifest
    std::string public_key;       // base64 of the minisign public-key file
    std::string current_version;  // the running program's version
    std::string target{update_target()};
    std::filesystem::path executable;  // the program file an install replaces
    HttpLimits limits;
    std::size_t max_package = std::size_t{1024} * 1024 * 1024;  // bytes a package may have
};

// The settings of the compiled-in configuration, for the program file running now.
UpdaterSettings updater_settings(const AppConfig& config);

// The update facility: checks the manifest, downloads a package and installs it.
class Updater {
  public:
    // Fails when the settings are rejected: an endpoint that is not https (or http to
    // localhost), a public key that is not a minisign key, or a version that is not a
    // semantic version.
    static Outcome<Updater> build(const UpdaterSettings& settings);

    // Reads the manifest: the update when it announces a newer version, nothing when not.
    Outcome<std::optional<Update>> check() const;

    // Checks that the update's signature names its version, then streams the package
    // (GET with Accept "application/octet-stream") into a new file beside the program,
    // verifies it against the signature and the public key, and only then puts it in
    // the place of the program file. Any final status outside 200-299 fails with
    // "`Download request failed with status: 404 Not Found`".
    std::optional<UpdaterError> install(const Update& update) const;

    const std::filesystem::path& executable() const { return settings_.executable; }

  private:
    Updater(UpdaterSettings settings, MinisignPublicKey key, SemVer current)
        : settings_(std::move(settings)), key_(key), current_(std::move(current)) {}

    UpdaterSettings settings_;
    MinisignPublicKey key_;
    SemVer current_;
};

}  // namespace tarvex
