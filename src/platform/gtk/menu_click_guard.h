#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace tarvex::gtk {

// XWayland (as of 22.1) keeps the relative motion the compositor sent as the pointer
// left its windows, and when the pointer comes onto one of them again in one jump, it
// adds that motion to the pointer's place at the next button: a click made right where
// the pointer came onto a row of a menu lands that far off, in whatever window lies
// there, the pointer moved there for it alone. While one of these is held, such a click
// goes back to the menu it was meant for. It is told by what the X server does for it:
// after the last motion, over a row, the pointer crossed away at the button's own time,
// which no hand makes. The row is activated as a click on it would, and the window the
// click landed in never sees it. Event-loop thread only; one at a time.
class MenuClickGuard {
  public:
    explicit MenuClickGuard(GtkMenuShell* menu);
    ~MenuClickGuard();
    MenuClickGuard(const MenuClickGuard&) = delete;
    MenuClickGuard& operator=(const MenuClickGuard&) = delete;

  private:
    static void on_event(GdkEvent* event, gpointer self);

    GtkMenuShell* menu_;
    GtkWidget* row_ = nullptr;           // the row under the last motion; none off the menu
    std::optional<guint32> crossed_at_;  // the first crossing since that motion
    bool took_press_ = false;            // its release activates the row
};

}  // namespace tarvex::gtk
