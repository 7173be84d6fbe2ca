/*
 * Checks for and installs updates of the running program, with errors returned as values rather
 * than thrown. Updater::build validates the endpoint, decodes the public key and parses the
 * current version. check fetches the manifest and hands it to read_update_manifest. install ties
 * the package's signature to the announced version and re-checks that it is newer. It then streams
 * the download into an ExecutableReplacement while hashing it, verifies the hash against the
 * signature, and commits only after that succeeds.
 */
#include "updater/updater.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "common/running_executable.h"
#include "updater/http_status.h"
#include "updater/replace_executable.h"

namespace tarvex {
namespace {

// The manifest body may be at most 1 MiB (1048576 bytes).
constexpr std::size_t kManifestLimit = 1024 * 1024;
constexpr std::string_view kVersionField = "version:";

// Only 2xx counts as success, so a 304 or a 404 fails.
bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// The version a release signature vouches for: the text after "version:" in the one
// field of its trusted comment that starts so (fields are separated by tabs).
Outcome<std::string> signed_version(std::string_view trusted_comment) {
    // An optional rather than a string, so a field "version:" with nothing after it still counts
    // as found.
    std::optional<std::string_view> found;
    // The bound includes size() so the last field is visited. For "a\tversion:1.2.0" (15
    // characters): start 0 gives "a", start 2 gives "version:1.2.0", and start 16 ends the loop.
    for (std::size_t start = 0; start <= trusted_comment.size();) {
        // npos from find is clamped to size(), so a field without a following tab runs to the end.
        const std::size_t end = std::min(trusted_comment.find('\t', start), trusted_comment.size());
        const std::string_view field = trusted_comment.substr(start, end - start);
        if (field.starts_with(kVersionField)) {
            // A second version field is refused rather than letting the first or the last one win.
            if (found)
                return UpdaterError{"the signature names more than one version"};
            found = field.substr(kVersionField.size());
        }
        start = end + 1;
    }
    if (!found)
        return UpdaterError{"the signature does not name the version it signs"};
    if (found->size() > kMaxVersionText) {
        return UpdaterError{"the signed version is longer than " + std::to_string(kMaxVersionText) +
                            " characters"};
    }
    return std::string(*found);
}

}  // namespace

// limits and max_package keep the defaults of UpdaterSettings, and target comes from
// update_target().
UpdaterSettings updater_settings(const AppConfig& config) {
    UpdaterSettings settings;
    settings.endpoint = config.updates.endpoint;
    settings.public_key = std::string(config.updates.public_key);
    settings.current_version = std::string(config.version);
    std::error_code unknown;  // leaves the path empty, which install() refuses
    settings.executable = running_executable(unknown);
    return settings;
}

// The checks run in this order, and the first rejection is returned with a prefix saying which
// setting failed.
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
    // Asks for application/json and caps the body at kManifestLimit.
    auto fetched =
        http_get(settings_.endpoint, "application/json", settings_.limits, kManifestLimit);
    if (auto* error = failure_of(fetched))
        return *error;
    const auto& response = std::get<HttpResponse>(fetched);
    // A non-2xx answer is tagged refused and keeps the status for the caller.
    if (!is_success(response.status)) {
        return UpdaterError{"the update manifest request failed with status: " +
                                status_with_reason(response.status),
                            UpdaterFailure::refused, response.status};
    }
    auto update = read_update_manifest(response.body, current_, settings_.target);
    // Manifest content errors are retagged unexpected_answer, while transport failures from
    // http_get pass through with their own tag.
    if (auto* error = std::get_if<UpdaterError>(&update))
        error->failure = UpdaterFailure::unexpected_answer;
    return update;
}

// Every check that needs no download comes first: the signature parses under the key, names
// exactly the announced version, is newer than the running version, and the program path is known.
std::optional<UpdaterError> Updater::install(const Update& update) const {
    if (update.signature.empty())
        return UpdaterError{"the update has no signature"};
    auto signature = read_minisign_signature(key_, update.signature);
    if (auto* error = failure_of(signature))
        return *error;
    // A package signed for another version, an older build replayed under a newer
    // number for instance, is refused before anything is downloaded.
    auto signed_as = signed_version(std::get<MinisignSignature>(signature).trusted_comment);
    if (auto* error = failure_of(signed_as))
        return *error;
    if (std::get<std::string>(signed_as) != update.version) {
        return UpdaterError{"the package is signed as version " + std::get<std::string>(signed_as) +
                            ", not as the announced " + update.version};
    }
    // install accepts any Update, not only one returned by check, so precedence is checked again,
    // e.g. an Update naming the running version is refused here.
    const auto announced = parse_semver(update.version);
    if (!announced || compare_precedence(*announced, current_) <= 0) {
        return UpdaterError{"the signed version " + update.version +
                            " is not newer than the running version " + settings_.current_version};
    }
    if (settings_.executable.empty()) {
        return UpdaterError{"the path of the running program is unknown"};
    }

    // The replacement file is created before the download and left uncommitted by any later
    // return.
    auto created = ExecutableReplacement::create(settings_.executable);
    if (auto* error = failure_of(created))
        return *error;
    auto& replacement = std::get<ExecutableReplacement>(created);
    MinisignHasher hasher;
    std::optional<UpdaterError> write_error;
    auto fetched = http_get_streamed(
        update.url, "application/octet-stream", settings_.limits, settings_.max_package,
        [&](std::string_view piece) {
            hasher.update({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
            write_error = replacement.write(piece);
            return !write_error;
        });
    // A write failure is reported ahead of whatever the aborted stream returned.
    if (write_error)
        return write_error;
    if (auto* error = failure_of(fetched))
        return *error;
    // The status is known only after the body has streamed, and a non-2xx body is never verified
    // or committed.
    if (const long status = std::get<long>(fetched); !is_success(status)) {
        return UpdaterError{"`Download request failed with status: " + status_with_reason(status) +
                            "`"};
    }
    // The hash covers every byte written, so only a package matching the signature reaches commit.
    if (auto rejected =
            verify_minisign_hash(key_, std::get<MinisignSignature>(signature), hasher.finish())) {
        return rejected;
    }
    return replacement.commit();
}

}  // namespace tarvex
