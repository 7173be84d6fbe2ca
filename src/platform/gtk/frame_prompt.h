#pragma once

#include <gtk/gtk.h>

#include <utility>

namespace tarvex::gtk {

// One transparent pixel, an override-redirect window of its own, raised over a window
// the program places and stacks alone (the overlay) whenever that window shows, so that
// the compositor draws it then.
//
// KWin (5.27, on Wayland) shows a fullscreen window that is on top by drawing a frame
// only when that window asks for one: the frames other windows ask for are dropped. So
// an overlay mapped over a fullscreen game that is still (paused, in a menu, waiting for
// input) stays out of the picture, while the X server reports it mapped, until the game
// draws again; and the overlay is mapped anew at start and every time it comes back.
// KWin draws the whole screen when the stacking order of the override-redirect windows
// changes, and from a frame with another window above the game on, it draws what every
// window asks for. Mapped, the overlay joins KWin's order on top; the pixel raised above
// it changes that order, and stands above the game, mapped long since, drawable when the
// overlay may not be yet. The overlay's next placement puts it on top again.
//
// While the overlay is hidden the pixel waits outside the screen: over a native Wayland
// window it would take the clicks meant for it, and it would keep KWin from showing a
// fullscreen game directly.
class FramePrompt {
  public:
    FramePrompt();
    ~FramePrompt();
    FramePrompt(const FramePrompt&) = delete;
    FramePrompt& operator=(const FramePrompt&) = delete;

    // Where the window's centre is, in logical pixels of the screen.
    void follow(int centre_x, int centre_y);
    // The window was just mapped: the compositor is made to draw it.
    void window_shown();
    void window_hidden();
    // Where nothing blends the windows, the transparent pixel would show black: cut, it
    // shows nothing.
    void set_cut(bool cut);

  private:
    GdkWindow* pixel_ = nullptr;
    std::pair<int, int> centre_{0, 0};
    bool shown_ = false;
};

}  // namespace tarvex::gtk
