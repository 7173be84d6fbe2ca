#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvex {

// The main window, the one window the host builds from configuration.
struct MainWindowConfig {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    bool centered;
    bool visible;
    bool decorations;
    bool drag_and_drop;  // the host's own handling of dropped files
    bool resizable;
    bool maximizable;
    bool minimizable;
    bool closable;
    bool shadow;
    bool transparent;
    bool focused;
    // "#rrggbb" shown before the page paints, until the page has named its own: the
    // default theme's background.
    std::string_view background_color;
};

struct UpdateConfig {
    std::string endpoint;           // service base URL + the manifest path
    std::string_view public_key;    // base64 of a minisign public-key file
    std::string_view install_mode;  // how the installer runs on Windows
};

// The application identifier; it also names the per-user folders and files.
inline constexpr std::string_view kAppIdentifier = "io.tarvex.desktop";

// Everything the host is built from; compiled in, never read from files.
struct AppConfig {
    std::string_view product_name;
    std::string_view executable_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view description;
    std::string_view authors;
    MainWindowConfig main_window;
    UpdateConfig updates;
    std::array<std::string_view, 4> bundle_icons;
    std::string service_base_url;
    std::string attribution_base_url;
};

// Builds the configuration. Test builds let TARVEX_SERVICE_BASE_URL and
// TARVEX_ATTRIBUTION_BASE_URL in the environment replace the two origins.
AppConfig build_app_config();

// The per-user folder for the library, attribution state and hand-off token:
// $XDG_CONFIG_HOME/io.tarvex.desktop, or ~/.config/io.tarvex.desktop.
std::string app_data_folder();

}  // namespace tarvex
