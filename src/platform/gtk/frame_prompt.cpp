#include "platform/gtk/frame_prompt.h"

#include <gdk/gdkx.h>

#include "platform/gtk/window_cut.h"

namespace tarvex::gtk {
namespace {

// Outside every monitor: X puts none at negative coordinates.
constexpr int kAside = -1;

}  // namespace

FramePrompt::FramePrompt() {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return;
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_TEMP;  // override-redirect
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.x = kAside;
    attributes.y = kAside;
    attributes.width = 1;
    attributes.height = 1;
    gint mask = GDK_WA_X | GDK_WA_Y;
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
        attributes.visual = visual;
        mask |= GDK_WA_VISUAL;
    }
    pixel_ = gdk_window_new(gdk_screen_get_root_window(screen), &attributes, mask);
    if (!pixel_)
        return;
    // Like the overlay: of a kind no compositor gives the keyboard, and no clicks. Nor
    // is it one for a taskbar or pager: a Wayland compositor's window manager for
    // XWayland (sway's) lists it among the desktop's windows, override-redirect or not.
    gdk_window_set_type_hint(pixel_, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gdk_window_set_skip_taskbar_hint(pixel_, TRUE);
    gdk_window_set_skip_pager_hint(pixel_, TRUE);
    cairo_region_t* nothing = cairo_region_create();
    gdk_window_input_shape_combine_region(pixel_, nothing, 0, 0);
    cairo_region_destroy(nothing);
    if (GDK_IS_X11_WINDOW(pixel_)) {
        // XWayland hands a Wayland compositor only windows that have painted something:
        // a transparent background is painted as the pixel comes on the screen.
        XSetWindowBackground(GDK_WINDOW_XDISPLAY(pixel_), GDK_WINDOW_XID(pixel_), 0);
    }
    gdk_window_show_unraised(pixel_);
}

FramePrompt::~FramePrompt() {
    if (pixel_)
        gdk_window_destroy(pixel_);
}

void FramePrompt::follow(int centre_x, int centre_y) {
    centre_ = {centre_x, centre_y};
    if (pixel_ && shown_)
        gdk_window_move(pixel_, centre_x, centre_y);
}

void FramePrompt::window_shown() {
    shown_ = true;
    if (!pixel_)
        return;
    gdk_window_move(pixel_, centre_.first, centre_.second);
    gdk_window_raise(pixel_);
}

void FramePrompt::set_cut(bool cut) {
    cut_window(pixel_, cut ? std::optional(std::vector<PixelRect>{}) : std::nullopt);
}

void FramePrompt::window_hidden() {
    shown_ = false;
    if (pixel_)
        gdk_window_move(pixel_, kAside, kAside);
}

}  // namespace tarvex::gtk
