#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvex {

// One file of the page bundle as the build compiled it in: brotli-compressed bytes and
// the size they decompress to. Paths start with "/" and the table is sorted by path.
struct EmbeddedAsset {
    std::string_view path;
    const unsigned char* data;
    std::size_t size;
    std::size_t original_size;
};

// The table the build generated from the page bundle.
std::span<const EmbeddedAsset> embedded_assets();

struct Asset {
    std::string_view mime_type;
    std::vector<std::uint8_t> bytes;
};

// The decompressed file at exactly this path of the table, or nothing: no other path
// is looked at, and nothing outside the table is ever read.
std::optional<Asset> load_asset(std::string_view path);
std::optional<Asset> load_asset(std::span<const EmbeddedAsset> table, std::string_view path);

// The MIME type the file extension calls for ("application/octet-stream" when unknown).
std::string_view mime_type_for(std::string_view path);

// The tray and window picture: a 32 x 32 RGBA PNG of the product's mark.
std::span<const std::uint8_t> tray_picture_png();

}  // namespace tarvex
