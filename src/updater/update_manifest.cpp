/*
 * Turns the text of an update manifest into the update this build should install, or into nothing
 * when the running version is already as new. The checks run in order and the first one that fails
 * is returned. First the text must be JSON and an object. Then its version must be a short
 * semantic version. Only a version of higher precedence goes on to need a platforms object with an
 * entry for the target that carries a url, and that url must pass refuse_address.
 */
#include "updater/update_manifest.h"

#include "common/json_document.h"
#include "updater/http_get.h"

namespace tarvex {
namespace {

// An absent or non-string member yields an empty string, so pub_date, notes and signature are
// optional here and only url is checked afterwards.
std::string text_member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Every manifest-shaped error starts with "the update manifest ", e.g. "the update manifest has no
// platforms".
UpdaterError manifest_error(std::string text) {
    return UpdaterError{"the update manifest " + text};
}

}  // namespace

// The target is fixed at compile time, and an architecture outside these four does not build at
// all.
std::string_view update_target() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#elif defined(__arm__)
    return "linux-armv7";
#else
#error "no update target for this architecture"
#endif
}

Outcome<std::optional<Update>> read_update_manifest(std::string_view text, const SemVer& current,
                                                    std::string_view target) {
    auto parsed = parse_json_document(text);
    if (auto* error = std::get_if<std::string>(&parsed))
        return manifest_error("is not JSON: " + *error);
    const Json& manifest = std::get<JsonDocument>(parsed).value;
    if (!manifest.is_object())
        return manifest_error("is not a JSON object");

    const auto version_member = manifest.find("version");
    if (version_member == manifest.end() || !version_member->is_string()) {
        return manifest_error("has no version");
    }
    const std::string& version = version_member->get_ref<const std::string&>();
    // Length is checked before parsing, so a 65-character version is refused with its limit named.
    if (version.size() > kMaxVersionText)
        return manifest_error("version is longer than " + std::to_string(kMaxVersionText) +
                              " characters");
    const auto announced = parse_semver(version);
    if (!announced)
        return manifest_error("version \"" + version + "\" is not a semantic version");
    // An equal or older version returns an empty optional before platforms are read, so a manifest
    // lacking this target is not an error when there is nothing to install.
    if (compare_precedence(*announced, current) <= 0)
        return std::optional<Update>{};

    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object())
        return manifest_error("has no platforms");
    const auto entry = platforms->find(std::string(target));
    if (entry == platforms->end() || !entry->is_object()) {
        return manifest_error("has no entry for " + std::string(target));
    }
    Update update{
        .version = version,
        .pub_date = text_member(manifest, "pub_date"),
        .notes = text_member(manifest, "notes"),
        .url = text_member(*entry, "url"),
        .signature = text_member(*entry, "signature"),
    };
    if (update.url.empty())
        return manifest_error("entry for " + std::string(target) + " has no url");
    // The package url goes through the same address check as the endpoint, and its error is
    // returned unchanged, without the manifest prefix.
    if (auto refused = refuse_address(update.url))
        return *refused;
    return std::optional<Update>(std::move(update));
}

}  // namespace tarvex
