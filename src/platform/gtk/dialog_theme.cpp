#include "platform/gtk/dialog_theme.h"

#include <cmath>

namespace tarvex::gtk {
namespace {

constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";

// How many themes are held, and the desktop's preference from before the first.
int held = 0;
gboolean desktop_prefers_dark = FALSE;

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

bool is_dark_colour(const GdkRGBA& colour) {
    const double luminance =
        0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
    return luminance < 0.5;
}

DialogTheme::DialogTheme(bool dark) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return;
    if (held++ == 0)
        g_object_get(settings, kPreferDark, &desktop_prefers_dark, nullptr);
    // WebKit reads the same preference for the pages' colour-scheme query. A page on the
    // system's scheme is painted as the desktop prefers already, so this changes nothing
    // for it; a page on a theme of its own does not ask.
    g_object_set(settings, kPreferDark, dark ? TRUE : FALSE, nullptr);
}

DialogTheme::~DialogTheme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings || held == 0)
        return;
    if (--held == 0)
        g_object_set(settings, kPreferDark, desktop_prefers_dark, nullptr);
}

}  // namespace tarvex::gtk
