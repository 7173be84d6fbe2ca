/*
 * Tests that build_app_config returns fixed identity, main window and update settings, and that
 * app_data_folder picks its base directory. A small local base64 decoder lets the update key be
 * checked by its decoded text.
 */
#include "config/app_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tarvex {
namespace {

// Appends each character's 6-bit alphabet index to buffer, and whenever 8 or more bits are
// pending, emits the top 8 and keeps the rest. Two characters give 12 bits: one byte, with 4 bits
// left over. Decoding stops at the first '=' and returns empty for any character outside the
// alphabet.
std::string decode_base64(std::string_view text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0;
    unsigned buffer = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const auto index = alphabet.find(c);
        if (index == std::string::npos)
            return {};
        buffer = (buffer << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

TEST(AppConfig, HoldsTheIdentityAndMainWindow) {
    const AppConfig config = build_app_config();
    EXPECT_EQ(config.product_name, "Tarvex");
    EXPECT_EQ(config.executable_name, "tarvex");
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_EQ(config.identifier, "io.tarvex.desktop");
    EXPECT_EQ(config.main_window.label, "main");
    EXPECT_EQ(config.main_window.page, "index.html");
    EXPECT_EQ(config.main_window.title, "Tarvex");
    EXPECT_EQ(config.main_window.width, 1240);
    EXPECT_EQ(config.main_window.height, 860);
    EXPECT_EQ(config.main_window.min_width, 1000);
    EXPECT_EQ(config.main_window.min_height, 680);
    EXPECT_FALSE(config.main_window.visible);
    EXPECT_FALSE(config.main_window.decorations);
    EXPECT_EQ(config.updates.install_mode, "passive");
}

TEST(AppConfig, UpdateKeyIsABase64MinisignPublicKeyFile) {
    const AppConfig config = build_app_config();
    // 152 base64 characters decode to at most 114 bytes.
    ASSERT_EQ(config.updates.public_key.size(), 152u);
    const std::string file = decode_base64(config.updates.public_key);
    // rfind with position 0 equal to 0 is a starts-with check.
    EXPECT_EQ(file.rfind("untrusted comment: minisign public key ", 0), 0u) << file;
    const auto newline = file.find('\n');
    ASSERT_NE(newline, std::string::npos);
    // The text right after the first newline must begin with the two letters checked.
    EXPECT_EQ(file.substr(newline + 1, 2), "RW");
}

TEST(AppConfig, UpdateEndpointFollowsTheServiceOrigin) {
    const AppConfig config = build_app_config();
    EXPECT_EQ(config.updates.endpoint, config.service_base_url + "/api/v1/updater/latest.json");
    // Both base URLs must use https.
    EXPECT_EQ(config.service_base_url.rfind("https://", 0), 0u);
    EXPECT_EQ(config.attribution_base_url.rfind("https://", 0), 0u);
}

TEST(AppConfig, AppDataFolderFollowsXdgConfigHome) {
    // The value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(app_data_folder(), "/tmp/xdg-test/io.tarvex.desktop");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    // With XDG_CONFIG_HOME ignored, the folder falls back to HOME/.config.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(app_data_folder(), "/home/someone/.config/io.tarvex.desktop");
    if (saved) {
        setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace tarvex
