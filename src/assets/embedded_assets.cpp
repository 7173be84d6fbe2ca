/*
 * Serves the page bundle compiled into the program: load_asset binary-searches the sorted table
 * for an exact path, brotli-decompresses its bytes into a buffer of the recorded size, and pairs
 * them with a MIME type chosen from the extension. A missing path or a failed or short
 * decompression yields nothing.
 */
#include "assets/embedded_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kMimeTypes = {{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain"},
}};

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // Only a dot in the last path segment counts: "/a.b/c" has no extension, and "/x/app.JS" gives
    // ".JS", which matches nothing because the comparison is case-sensitive.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const std::string_view extension = path.substr(dot);
        for (const auto& [known, type] : kMimeTypes) {
            if (extension == known)
                return type;
        }
    }
    return "application/octet-stream";
}

std::optional<Asset> load_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    // Relies on the table being sorted by path; lower_bound finds the first entry not less than
    // path, which is checked for an exact match below.
    const auto found = std::lower_bound(
        table.begin(), table.end(), path,
        [](const EmbeddedAsset& asset, std::string_view wanted) { return asset.path < wanted; });
    if (found == table.end() || found->path != path)
        return std::nullopt;

    Asset asset{mime_type_for(path), std::vector<std::uint8_t>(found->original_size)};
    std::size_t decoded = asset.bytes.size();
    if (BrotliDecoderDecompress(found->size, found->data, &decoded, asset.bytes.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != found->original_size) {
        return std::nullopt;
    }
    return asset;
}

std::optional<Asset> load_asset(std::string_view path) {
    return load_asset(embedded_assets(), path);
}

}  // namespace tarvex
