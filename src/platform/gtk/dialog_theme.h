#pragma once

#include <gtk/gtk.h>

namespace tarvex::gtk {

// Whether a page painted in this colour looks dark: its relative luminance is under half.
bool is_dark_colour(const GdkRGBA& colour);

// GTK draws the dialogs it shows in the program (the file chooser, where no desktop portal
// stands in for it) and the tray icon's menu in one theme for the whole program. While
// one of these is held, they take the dark or the light variant of that theme, as the
// window they belong to is painted; once the last one goes, the desktop's own preference
// is back. Event-loop thread only.
class DialogTheme {
  public:
    explicit DialogTheme(bool dark);
    ~DialogTheme();
    DialogTheme(const DialogTheme&) = delete;
    DialogTheme& operator=(const DialogTheme&) = delete;
};

}  // namespace tarvex::gtk
