#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "platform/app_host.h"
#include "platform/gtk/dialog_theme.h"
#include "platform/gtk/menu_click_guard.h"
#include "platform/gtk/tray_activation.h"

typedef struct _AppIndicator AppIndicator;

namespace tarvex::gtk {

// The tray icon. Today's desktops show a StatusNotifierItem (through libayatana-
// appindicator), whose menu is exported over D-Bus; where no StatusNotifier host is on
// the session bus, a GtkStatusIcon stands in for it, which an XEmbed system tray shows.
// Both carry the same menu and report to the same callbacks: a left click shows the
// window (the item's Activate), the right button opens the menu (the host's own, or ours
// where the host asks the item for it), and the middle one (SecondaryActivate) shows the
// window too.
class TrayIcon {
  public:
    // `identifier` names the item on the bus; the picture is written into
    // `picture_folder`, from where the StatusNotifier host loads it. `on_shown_changed`
    // hears whether the desktop shows the icon each time that changes: a panel that
    // starts or ends, a watcher that comes or goes, a system tray that embeds the
    // stand-in or lets it go. The menu the program draws itself (where the host draws
    // none, and for the stand-in) is dark while `menu_dark` says so as it opens: it
    // takes the main window's theme.
    static std::variant<std::unique_ptr<TrayIcon>, HostError> create(
        TraySpec spec, const std::string& identifier, const std::filesystem::path& picture_folder,
        std::function<void(bool shown)> on_shown_changed = {},
        std::function<bool()> menu_dark = {});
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
    void pop_up_menu_at(int x, int y);
    // Readies the menu as it opens, until it closes: the main window's theme, and a
    // guard for its clicks.
    void prepare_menu();
    // Tells on_shown_changed when shown() is no longer what it last told.
    void recheck_shown();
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
    std::unique_ptr<TrayActivation> activation_;
    std::function<void(bool)> on_shown_changed_;
    std::function<bool()> menu_dark_;
    std::optional<DialogTheme> menu_theme_;
    std::optional<MenuClickGuard> click_guard_;
    bool told_shown_ = false;
    guint host_signals_ = 0;
};

// Decodes a compiled-in PNG; nullptr with the error when it is not a picture.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png, HostError& error);

}  // namespace tarvex::gtk
