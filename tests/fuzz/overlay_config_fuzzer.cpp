// Feeds arbitrary text to the command-argument parser and the OverlayConfig reader.
// A rejected configuration must leave the stored one and its generation untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "overlay/overlay_config.h"
#include "overlay/overlay_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only input that parses as JSON reaches the config reader; anything else returns 0 at once,
    // which the fuzzer treats as a passing run.
    auto parsed = parse_json_document(text);
    auto* document = std::get_if<JsonDocument>(&parsed);
    if (!document)
        return 0;

    // Static, so the overlay keeps the last accepted config across inputs, and each check runs
    // against whatever earlier inputs stored.
    static Overlay overlay;
    const OverlayConfig before = snapshot_overlay_config(overlay);
    const std::uint64_t generation = overlay.config_generation.load();

    auto result = read_overlay_config(*document, "");
    if (auto* config = std::get_if<OverlayConfig>(&result)) {
        replace_overlay_config(overlay, *config);
        if (!(snapshot_overlay_config(overlay) == *config))
            std::abort();
        // An accepted config must be stored exactly and must raise the generation by exactly one.
        if (overlay.config_generation.load() != generation + 1)
            std::abort();
    } else {
        if (!(snapshot_overlay_config(overlay) == before))
            std::abort();
        if (overlay.config_generation.load() != generation)
            std::abort();
    }
    return 0;
}
