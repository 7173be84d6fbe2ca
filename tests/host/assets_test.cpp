/*
 * Checks the embedded web bundle against the files on disk under TARVEX_WEB_DIST. It also checks
 * that lookup by path is exact, that a corrupt table entry is refused, that MIME types come from
 * the extension, and that the tray picture starts like a PNG. load_asset has two forms: one reads
 * the built-in table, the other a table given by the caller.
 */
#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvex {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; an unopenable file yields an empty vector rather than an error.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(EmbeddedAssets, ServeEveryFileOfTheBundleExactly) {
    std::size_t files = 0;
    // Every regular file of the bundle, at any depth, has to be found in the table with the same
    // bytes.
    for (const auto& entry : fs::recursive_directory_iterator(TARVEX_WEB_DIST)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // The lookup key is the path relative to the bundle with forward slashes and a leading
        // slash, for example "/assets/index-AbC123.js".
        const std::string path = "/" + fs::relative(entry.path(), TARVEX_WEB_DIST).generic_string();
        const auto asset = load_asset(path);
        ASSERT_TRUE(asset) << path;
        EXPECT_EQ(asset->bytes, read_file(entry.path())) << path;
    }
    // Matching counts mean the table holds no entry beyond the bundle's files.
    EXPECT_EQ(embedded_assets().size(), files);
    EXPECT_EQ(load_asset("/index.html")->mime_type, "text/html");
}

TEST(EmbeddedAssets, NothingOutsideTheTableIsFound) {
    // Lookup is an exact string match: no case folding, no "." or ".." resolution, no
    // trailing-slash or percent handling, and no directory entries.
    for (std::string_view path :
         {"", "/", "index.html", "/index.html/", "/INDEX.HTML", "/./index.html",
          "/assets/../index.html", "/../index.html", "/assets", "/index.html%00", "/etc/passwd"}) {
        EXPECT_FALSE(load_asset(path)) << path;
    }
}

TEST(EmbeddedAssets, ACorruptEntryIsNotServed) {
    const unsigned char garbage[] = {0xff, 0x00, 0x13, 0x37};
    // A caller-made one-entry table, so the corrupt entry is tested without touching the built-in
    // table.
    const EmbeddedAsset table[] = {{"/a.js", garbage, sizeof garbage, 10}};
    EXPECT_FALSE(load_asset(table, "/a.js"));
}

TEST(EmbeddedAssets, MimeTypesFollowTheExtension) {
    // The type comes from the last segment's extension and is case-sensitive: "/dir.js/file" and
    // "/a.JS" both fall back to application/octet-stream.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-AbC123.js", "text/javascript"},
        {"/assets/index-AbC123.css", "text/css"},
        {"/tarvex-logo.svg", "image/svg+xml"},
        {"/a.png", "image/png"},
        {"/font.woff2", "font/woff2"},
        {"/data.json", "application/json"},
        {"/README", "application/octet-stream"},
        {"/dir.js/file", "application/octet-stream"},
        {"/a.JS", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(EmbeddedAssets, TheTrayPictureIsAPng) {
    const auto png = tray_picture_png();
    // More than the 8-byte PNG signature must be present before bytes 1 to 3 are read.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
}

}  // namespace
}  // namespace tarvex
