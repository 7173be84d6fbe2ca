#include "platform/gtk/tray_icon.h"

namespace tarvex::gtk {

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
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    if (!picture)
        error = failure ? failure->message : "the picture could not be decoded";
    if (failure)
        g_error_free(failure);
    if (loader)
        g_object_unref(loader);
    return picture;
}

// GtkStatusIcon is deprecated in GTK 3 but remains the X11 tray protocol's client here.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

std::variant<std::unique_ptr<TrayIcon>, HostError> TrayIcon::create(TraySpec spec) {
    HostError error;
    GdkPixbuf* picture = decode_png(spec.png, error);
    if (!picture)
        return "tray picture: " + error;

    auto tray = std::make_unique<TrayIcon>(std::move(spec));
    tray->menu_ = gtk_menu_new();
    g_object_ref_sink(tray->menu_);
    for (const TrayMenuItem& item : tray->spec_.menu) {
        GtkWidget* entry = item.separator() ? gtk_separator_menu_item_new()
                                            : gtk_menu_item_new_with_label(item.text.c_str());
        if (!item.separator()) {
            g_object_set_data_full(G_OBJECT(entry), "tarvex-id", g_strdup(item.id.c_str()), g_free);
            g_signal_connect(entry, "activate",
                             G_CALLBACK(+[](GtkMenuItem* activated, gpointer self) {
                                 auto* me = static_cast<TrayIcon*>(self);
                                 const char* id = static_cast<const char*>(
                                     g_object_get_data(G_OBJECT(activated), "tarvex-id"));
                                 if (me->spec_.on_menu && id)
                                     me->spec_.on_menu(id);
                             }),
                             tray.get());
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), entry);
    }
    gtk_widget_show_all(tray->menu_);

    tray->icon_ = gtk_status_icon_new_from_pixbuf(picture);
    g_object_unref(picture);
    if (!tray->icon_)
        return HostError("the tray icon could not be created");
    gtk_status_icon_set_name(tray->icon_, tray->spec_.id.c_str());
    gtk_status_icon_set_title(tray->icon_, tray->spec_.tooltip.c_str());
    gtk_status_icon_set_tooltip_text(tray->icon_, tray->spec_.tooltip.c_str());
    g_signal_connect(tray->icon_, "button-press-event", G_CALLBACK(on_button), tray.get());
    g_signal_connect(tray->icon_, "button-release-event", G_CALLBACK(on_button), tray.get());
    gtk_status_icon_set_visible(tray->icon_, TRUE);
    return tray;
}

TrayIcon::~TrayIcon() {
    if (icon_) {
        g_signal_handlers_disconnect_by_data(icon_, this);
        g_object_unref(icon_);
    }
    if (menu_) {
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }
}

gboolean TrayIcon::on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer self) {
    auto* me = static_cast<TrayIcon*>(self);
    TrayIconEvent reported;
    reported.button = event->button == 1   ? MouseButton::left
                      : event->button == 3 ? MouseButton::right
                                           : MouseButton::middle;
    reported.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::double_click
                                                     : TrayIconEvent::Kind::click;
    reported.released = event->type == GDK_BUTTON_RELEASE;
    if (event->type == GDK_BUTTON_PRESS && event->button == 3) {
        gtk_menu_popup(GTK_MENU(me->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon,
                       event->button, event->time);
    }
    if (me->spec_.on_icon)
        me->spec_.on_icon(reported);
    return TRUE;
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace tarvex::gtk
