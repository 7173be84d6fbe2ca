#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <span>
#include <variant>

#include "platform/app_host.h"

typedef struct _AppIndicator AppIndicator;

namespace tarvex::gtk {

// The tray icon. Today's desktops show a StatusNotifierItem (through libayatana-
// appindicator), whose menu is exported over D-Bus; where no StatusNotifier host is on
// the session bus, a GtkStatusIcon stands in for it, which an XEmbed system tray shows.
// Both carry the same menu and report to the same callbacks.
class TrayIcon {
  public:
    // `identifier` names the item on the bus; the picture is written into
    // `picture_folder`, from where the StatusNotifier host loads it.
    static std::variant<std::unique_ptr<TrayIcon>, HostError> create(
        TraySpec spec, const std::string& identifier, const std::filesystem::path& picture_folder);
    TrayIcon(TraySpec spec, GdkPixbuf* picture);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    const TraySpec& spec() const { return spec_; }
    // Whether the desktop shows the icon: a StatusNotifier host took the item, or a
    // system tray embedded the stand-in.
    bool shown() const;
    // Sends the answers the menu has given over the session bus. The menu answers a
    // click before acting on it, so a "Quit" is answered only if this runs before the
    // process ends; otherwise the host sees the program vanish mid-call.
    void send_pending_answers() const;

    // The indicator's hooks for when no StatusNotifier host is there, and again is.
    static GtkStatusIcon* fallback(AppIndicator* indicator);
    static void unfallback(AppIndicator* indicator, GtkStatusIcon* icon);

  private:
    static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self);
    void build_menu();
    GtkStatusIcon* new_status_icon();
    static bool status_notifier_host_registered();

    TraySpec spec_;
    GdkPixbuf* picture_;
    GtkWidget* menu_ = nullptr;
    GtkWidget* open_item_ = nullptr;
    AppIndicator* indicator_ = nullptr;
    // The stand-in: owned by the indicator while it falls back, by this without a bus.
    GtkStatusIcon* status_icon_ = nullptr;
    bool connected_ = false;
    // Kept connected for the tray's life. The indicator library asks for the bus twice,
    // once to watch for a StatusNotifier host and once for itself, and uses the second
    // answer inside the first one's callback. Fetching a bus that is still connecting
    // can answer them in the wrong order under load, and the item never registers; a
    // bus already connected answers both at once.
    GDBusConnection* session_bus_ = nullptr;
};

// Decodes a compiled-in PNG; nullptr with the error when it is not a picture.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png, HostError& error);

}  // namespace tarvex::gtk
