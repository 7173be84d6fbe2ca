/*
 * Replaces GDK's event handler while a menu is open, to catch the press that XWayland misplaces.
 * Motion records the menu row under the pointer, and the first enter or leave after it records
 * that crossing's time. A press over a row at that same time is swallowed, and its release
 * activates the row instead of reaching any widget. Every other event goes on to gtk_main_do_event
 * unchanged.
 */
#include "platform/gtk/menu_click_guard.h"

namespace tarvex::gtk {
namespace {

// The row of `menu` that `widget` is or lies in, when it is one a click activates.
GtkWidget* row_of(GtkMenuShell* menu, GtkWidget* widget) {
    for (; widget; widget = gtk_widget_get_parent(widget)) {
        // Only direct items of this menu count, so items of other shells are passed over;
        // separators and insensitive items give none, since a click on them activates nothing.
        if (GTK_IS_MENU_ITEM(widget) && gtk_widget_get_parent(widget) == GTK_WIDGET(menu)) {
            return GTK_IS_SEPARATOR_MENU_ITEM(widget) || !gtk_widget_is_sensitive(widget) ? nullptr
                                                                                          : widget;
        }
    }
    return nullptr;
}

}  // namespace

MenuClickGuard::MenuClickGuard(GtkMenuShell* menu) : menu_(menu) {
    gdk_event_handler_set(on_event, this, nullptr);
}

MenuClickGuard::~MenuClickGuard() {
    // GTK's own, as gtk_init sets it.
    gdk_event_handler_set(
        +[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
}

void MenuClickGuard::on_event(GdkEvent* event, gpointer data) {
    auto* self = static_cast<MenuClickGuard*>(data);
    switch (event->type) {
        case GDK_MOTION_NOTIFY:
            self->row_ = row_of(self->menu_, gtk_get_event_widget(event));
            // Motion starts a new watch, so only a crossing after the latest motion counts.
            self->crossed_at_.reset();
            break;
        case GDK_ENTER_NOTIFY:
        case GDK_LEAVE_NOTIFY:
            // Only the first crossing's time is kept.
            if (!self->crossed_at_)
                self->crossed_at_ = event->crossing.time;
            break;
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
            // A press off the menu (no row) or at any other time passes on.
            if (self->row_ && self->crossed_at_ == event->button.time) {
                self->took_press_ = true;
                // Returning without gtk_main_do_event keeps the press from the window under the
                // pointer.
                return;
            }
            break;
        case GDK_BUTTON_RELEASE:
            if (self->took_press_) {
                // Activating closes the menu, and this guard goes with it.
                GtkMenuShell* menu = self->menu_;
                GtkWidget* row = self->row_;
                self->took_press_ = false;
                gtk_menu_shell_activate_item(menu, row, TRUE);
                return;
            }
            break;
        default:
            break;
    }
    gtk_main_do_event(event);
}

}  // namespace tarvex::gtk
