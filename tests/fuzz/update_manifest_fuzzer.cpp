// Feeds arbitrary text to the readers of what the update server sends: the manifest, the
// version inside it and the minisign signature it carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "updater/minisign.h"
#include "updater/semver.h"
#include "updater/update_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto version = parse_semver(text)) {
        if (compare_precedence(*version, *version) != 0)
            std::abort();
    }

    static const SemVer running = *parse_semver("0.1.0");
    auto read = read_update_manifest(text, running, "linux-x86_64");
    if (auto* update = std::get_if<std::optional<Update>>(&read); update && *update) {
        auto announced = parse_semver((*update)->version);
        if (!announced || compare_precedence(*announced, running) <= 0)
            std::abort();
        static const MinisignPublicKey key{};
        (void)verify_minisign(key, (*update)->signature, {data, size});
    }
    (void)verify_minisign(MinisignPublicKey{}, text, {});
    (void)parse_minisign_public_key(text);
    return 0;
}
