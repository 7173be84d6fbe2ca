#include "platform/gtk/tray_icon.h"

#include <libayatana-appindicator/app-indicator.h>

#include "common/private_folder.h"
#include "files/file_write.h"

namespace tarvex::gtk {
namespace {

// The key holding the TrayIcon pointer on the indicator, read back by fallback and unfallback.
constexpr const char* kTrayKey = "tarvex-tray";
// Both the file stem and the indicator's icon name, so the host finds tarvex-tray.png in
// icon-theme-path.
constexpr std::string_view kPictureName = "tarvex-tray";
// Bounds how long the synchronous watcher query in shown() holds up the main loop.
constexpr int kWatcherTimeoutMs = 500;

// An indicator whose stand-in, where no StatusNotifier host runs, is our own status
// icon (a left click shows the window, the right button opens the menu) instead of the
// library's, which opens the menu on every click.
struct TarvexIndicator {
    AppIndicator parent_instance;
};
struct TarvexIndicatorClass {
    AppIndicatorClass parent_class;
};

// Registers the subclass; its class_init, at the end of the file, installs the fallback hooks.
G_DEFINE_TYPE(TarvexIndicator, tarvex_indicator, APP_INDICATOR_TYPE)

void tarvex_indicator_init(TarvexIndicator*) {}

}  // namespace

// Returns a reference the caller owns, or nullptr with error set. The loader owns the pixbuf it
// hands out, hence the extra reference before the loader is released.
GdkPixbuf* decode_png(std::span<const std::uint8_t> png, HostError& error) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GError* failure = nullptr;
    GdkPixbuf* picture = nullptr;
    if (loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &failure) &&
        gdk_pixbuf_loader_close(loader, &failure)) {
        picture = gdk_pixbuf_loader_get_pixbuf(loader);
        if (picture)
            g_object_ref(picture);
    } else if (loader) {
        // Ends loading on failure; a second error is ignored, since failure already holds the
        // first.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    // Without a GError, for example when loading succeeded but gave no pixbuf, a generic message
    // is used.
    if (!picture)
        error = failure ? failure->message : "the picture could not be decoded";
    if (failure)
        g_error_free(failure);
    if (loader)
        g_object_unref(loader);
    return picture;
}

std::variant<std::unique_ptr<TrayIcon>, HostError> TrayIcon::create(
    TraySpec spec, const std::string& identifier, const std::filesystem::path& picture_folder,
    std::function<void(bool shown)> on_shown_changed, std::function<bool()> menu_dark) {
    HostError error;
    GdkPixbuf* picture = decode_png(spec.png, error);
    // The tray now owns picture; from here on a failure return destroys it with the tray.
    if (!picture)
        return "tray picture: " + error;
    // The host loads the picture by name from this folder. Without it the item still
    // works, with the host's generic icon.
    if (ensure_private_folder(picture_folder)) {
        // The result is not checked; without the file the host shows its generic icon.
        replace_file_contents(picture_folder / (std::string(kPictureName) + ".png"),
                              {reinterpret_cast<const char*>(spec.png.data()), spec.png.size()},
                              FileAccess::owner_only);
    }

    auto tray = std::make_unique<TrayIcon>(std::move(spec), picture);
    tray->on_shown_changed_ = std::move(on_shown_changed);
    tray->menu_dark_ = std::move(menu_dark);
    // Built first, since both the indicator and the status icon use menu_ and open_item_.
    tray->build_menu();
    // Without a session bus there is no StatusNotifier host to ask.
    tray->session_bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // In this case there is no indicator, watcher subscription or TrayActivation, and
    // host_signals_ stays 0.
    if (!tray->session_bus_) {
        tray->status_icon_ = tray->new_status_icon();
        return tray;
    }
    tray->indicator_ = APP_INDICATOR(
        g_object_new(tarvex_indicator_get_type(), "id", identifier.c_str(), "category",
                     "ApplicationStatus", "icon-name", std::string(kPictureName).c_str(),
                     "icon-theme-path", picture_folder.c_str(), nullptr));
    if (!tray->indicator_)
        return HostError("the tray icon could not be created");
    // The class's fallback and unfallback hooks receive only the indicator, and they find this
    // TrayIcon through this key.
    g_object_set_data(G_OBJECT(tray->indicator_), kTrayKey, tray.get());
    g_signal_connect(tray->indicator_, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED,
                     G_CALLBACK(+[](AppIndicator*, gboolean connected, gpointer self) {
                         auto* me = static_cast<TrayIcon*>(self);
                         // Decides what shown() asks: the watcher while connected, the status
                         // icon's embedding otherwise.
                         me->connected_ = connected != FALSE;
                         me->recheck_shown();
                     }),
                     tray.get());
    // A watcher stays while the panels that show its items come and go.
    tray->host_signals_ = g_dbus_connection_signal_subscribe(
        tray->session_bus_, "org.kde.StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
        nullptr, "/StatusNotifierWatcher", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
            gpointer self) { static_cast<TrayIcon*>(self)->recheck_shown(); },
        tray.get(), nullptr);
    app_indicator_set_title(tray->indicator_, tray->spec_.tooltip.c_str());
    app_indicator_set_menu(tray->indicator_, GTK_MENU(tray->menu_));
    // The library answers the host's secondary activation (often the middle button) by
    // activating this item; its primary one and a host's request for the menu are ours.
    if (tray->open_item_)
        app_indicator_set_secondary_activate_target(tray->indicator_, tray->open_item_);
    // The raw pointer is safe to capture because the destructor resets activation_ first, and that
    // marks any call still posted as gone.
    TrayIcon* me = tray.get();
    tray->activation_ = std::make_unique<TrayActivation>(
        tray->session_bus_,
        TrayActivation::Handlers{
            .activate =
                [me] {
                    // Activate is reported as a released left click, like the status icon's
                    // release of button 1.
                    if (me->spec_.on_icon)
                        me->spec_.on_icon({TrayIconEvent::Kind::click, MouseButton::left, true});
                },
            .context_menu = [me](int x, int y) { me->pop_up_menu_at(x, y); },
        });
    app_indicator_set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return tray;
}

TrayIcon::TrayIcon(TraySpec spec, GdkPixbuf* picture) : spec_(std::move(spec)), picture_(picture) {}

void TrayIcon::build_menu() {
    menu_ = gtk_menu_new();
    // Takes ownership of the floating menu; the destructor destroys it and drops this reference.
    g_object_ref_sink(menu_);
    for (const TrayMenuItem& item : spec_.menu) {
        GtkWidget* entry = item.separator() ? gtk_separator_menu_item_new()
                                            : gtk_menu_item_new_with_label(item.text.c_str());
        if (!item.separator()) {
            // Each entry carries its own id, freed with it, so one shared activate handler serves
            // every entry.
            g_object_set_data_full(G_OBJECT(entry), "tarvex-id", g_strdup(item.id.c_str()), g_free);
            g_signal_connect(entry, "activate",
                             G_CALLBACK(+[](GtkMenuItem* activated, gpointer self) {
                                 auto* me = static_cast<TrayIcon*>(self);
                                 const char* id = static_cast<const char*>(
                                     g_object_get_data(G_OBJECT(activated), "tarvex-id"));
                                 if (me->spec_.on_menu && id)
                                     me->spec_.on_menu(id);
                             }),
                             this);
            if (!open_item_)
                open_item_ = entry;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), entry);
    }
    gtk_widget_show_all(menu_);
    // The theme and click guard made by prepare_menu last only while the menu is showing.
    g_signal_connect(menu_, "hide", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* me = static_cast<TrayIcon*>(self);
                         me->menu_theme_.reset();
                         me->click_guard_.reset();
                     }),
                     this);
}

// Runs before every popup, so menu_dark_ is asked each time. With no callback given, false is
// passed.
void TrayIcon::prepare_menu() {
    menu_theme_.reset();
    menu_theme_.emplace(menu_dark_ && menu_dark_());
    click_guard_.reset();
    click_guard_.emplace(GTK_MENU_SHELL(menu_));
}

TrayIcon::~TrayIcon() {
    // First, so no tray call reaches this object while the rest is torn down.
    activation_.reset();
    if (host_signals_)
        g_dbus_connection_signal_unsubscribe(session_bus_, host_signals_);
    if (indicator_) {
        // Handlers are disconnected by data, so no callback reaches this object through a
        // reference held elsewhere.
        g_signal_handlers_disconnect_by_data(indicator_, this);
        g_object_unref(indicator_);  // releases a stand-in through unfallback
    } else if (status_icon_) {
        g_signal_handlers_disconnect_by_data(status_icon_, this);
        g_object_unref(status_icon_);
    }
    if (menu_) {
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }
    g_object_unref(picture_);
    if (session_bus_)
        g_object_unref(session_bus_);
}

// While connected, shown only if the watcher reports a registered host; otherwise only if a status
// icon exists and is embedded.
bool TrayIcon::shown() const {
    if (connected_)
        return status_notifier_host_registered();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return status_icon_ && gtk_status_icon_is_embedded(status_icon_);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void TrayIcon::recheck_shown() {
    const bool now = shown();
    // Only changes are reported; repeated signals with the same outcome stay silent.
    if (now == told_shown_)
        return;
    told_shown_ = now;
    if (on_shown_changed_)
        on_shown_changed_(now);
}

void TrayIcon::pop_up_menu_at(int x, int y) {
    GdkWindow* root = gdk_get_default_root_window();
    if (!root)
        return;
    // A 1x1 rectangle on the root window puts the menu's top-left corner at the host's point.
    const GdkRectangle at{x, y, 1, 1};
    prepare_menu();
    gtk_menu_popup_at_rect(GTK_MENU(menu_), root, &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

void TrayIcon::send_pending_answers() const {
    if (!indicator_)
        return;
    // g_bus_get_sync returns the shared session connection, so this writes out replies already
    // queued on it.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
}

// A watcher takes items also while no host shows them (a desktop whose panel is gone).
bool TrayIcon::status_notifier_host_registered() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    // Waits up to 500 ms; any error or timeout leaves reply null and counts as no host.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A value that is not a boolean counts as not registered.
    const bool registered =
        g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return registered;
}

// GtkStatusIcon is deprecated in GTK 3 but remains the XEmbed tray protocol's client.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkStatusIcon* TrayIcon::new_status_icon() {
    // No name (gtk_status_icon_set_name): GTK names a shown icon by taking its window
    // down and showing it again, and as a system tray then embeds that window, GDK logs
    // a critical warning. The window keeps the program's class.
    GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(picture_);
    gtk_status_icon_set_title(icon, spec_.tooltip.c_str());
    gtk_status_icon_set_tooltip_text(icon, spec_.tooltip.c_str());
    // Press and release both reach on_button, so each click is reported twice, with released
    // false, then true.
    g_signal_connect(icon, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon, "button-release-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon, "notify::embedded",
                     G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                         static_cast<TrayIcon*>(self)->recheck_shown();
                     }),
                     this);
    gtk_status_icon_set_visible(icon, TRUE);
    return icon;
}

// Returns nullptr when the indicator carries no TrayIcon pointer.
GtkStatusIcon* TrayIcon::fallback(AppIndicator* indicator) {
    auto* me = static_cast<TrayIcon*>(g_object_get_data(G_OBJECT(indicator), kTrayKey));
    if (!me)
        return nullptr;
    me->status_icon_ = me->new_status_icon();
    return me->status_icon_;
}

void TrayIcon::unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
    if (auto* me = static_cast<TrayIcon*>(g_object_get_data(G_OBJECT(indicator), kTrayKey))) {
        // Cleared only when it is this same icon, so a newer status icon is kept.
        if (me->status_icon_ == icon)
            me->status_icon_ = nullptr;
        g_signal_handlers_disconnect_by_data(icon, me);
    }
    gtk_status_icon_set_visible(icon, FALSE);
    // Drops the reference new_status_icon made.
    g_object_unref(icon);
}

gboolean TrayIcon::on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer self) {
    auto* me = static_cast<TrayIcon*>(self);
    TrayIconEvent reported;
    // Button 2, and any button above 3, is reported as middle.
    reported.button = event->button == 1   ? MouseButton::left
                      : event->button == 3 ? MouseButton::right
                                           : MouseButton::middle;
    // GDK sends press, release, press, a 2BUTTON_PRESS, then release for a double click. So a left
    // double click is reported as click, released click, click, double_click, then released click.
    // A triple press counts as a click.
    reported.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::double_click
                                                     : TrayIconEvent::Kind::click;
    reported.released = event->type == GDK_BUTTON_RELEASE;
    // Only the press of button 3 opens the menu; the event is still reported afterwards.
    if (event->type == GDK_BUTTON_PRESS && event->button == 3) {
        me->prepare_menu();
        gtk_menu_popup(GTK_MENU(me->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                       event->button, event->time);
    }
    if (me->spec_.on_icon)
        me->spec_.on_icon(reported);
    // TRUE stops GTK's own handling of the button.
    return TRUE;
}

G_GNUC_END_IGNORE_DEPRECATIONS

namespace {

void tarvex_indicator_class_init(TarvexIndicatorClass* klass) {
    klass->parent_class.fallback = TrayIcon::fallback;
    klass->parent_class.unfallback = TrayIcon::unfallback;
}

}  // namespace

}  // namespace tarvex::gtk
