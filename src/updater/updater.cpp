#include "updater/updater.h"

#include <span>
#include <system_error>

#include "common/running_executable.h"
#include "updater/http_status.h"
#include "updater/replace_executable.h"

namespace tarvex {
namespace {

constexpr std::size_t kManifestLimit = 1024 * 1024;
constexpr std::size_t kPackageLimit = 1024 * 1024 * 1024;

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

}  // namespace

UpdaterSettings updater_settings(const AppConfig& config) {
    UpdaterSettings settings;
    settings.endpoint = config.updates.endpoint;
    settings.public_key = std::string(config.updates.public_key);
    settings.current_version = std::string(config.version);
    std::error_code unknown;  // leaves the path empty, which install() refuses
    settings.executable = running_executable(unknown);
    return settings;
}

Outcome<Updater> Updater::build(const UpdaterSettings& settings) {
    if (auto refused = refuse_address(settings.endpoint)) {
        return UpdaterError{"the update endpoint is refused: " + refused->description};
    }
    auto key = decode_minisign_public_key(settings.public_key);
    if (auto* error = failure_of(key)) {
        return UpdaterError{"the update public key is invalid: " + error->description};
    }
    auto current = parse_semver(settings.current_version);
    if (!current) {
        return UpdaterError{"the program version \"" + settings.current_version +
                            "\" is not a semantic version"};
    }
    return Updater(settings, std::get<MinisignPublicKey>(key), std::move(*current));
}

Outcome<std::optional<Update>> Updater::check() const {
    auto fetched =
        http_get(settings_.endpoint, "application/json", settings_.limits, kManifestLimit);
    if (auto* error = failure_of(fetched))
        return *error;
    const auto& response = std::get<HttpResponse>(fetched);
    if (!is_success(response.status)) {
        return UpdaterError{"the update manifest request failed with status: " +
                            status_with_reason(response.status)};
    }
    return read_update_manifest(response.body, current_, settings_.target);
}

Outcome<std::string> Updater::download(const Update& update) const {
    auto fetched =
        http_get(update.url, "application/octet-stream", settings_.limits, kPackageLimit);
    if (auto* error = failure_of(fetched))
        return *error;
    auto& response = std::get<HttpResponse>(fetched);
    if (!is_success(response.status)) {
        return UpdaterError{
            "`Download request failed with status: " + status_with_reason(response.status) + "`"};
    }
    return std::move(response.body);
}

std::optional<UpdaterError> Updater::install(const Update& update, std::string_view package) const {
    if (update.signature.empty())
        return UpdaterError{"the update has no signature"};
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
    if (auto rejected = verify_minisign(key_, update.signature, bytes))
        return rejected;
    if (settings_.executable.empty()) {
        return UpdaterError{"the path of the running program is unknown"};
    }
    return replace_executable(settings_.executable, package);
}

}  // namespace tarvex
