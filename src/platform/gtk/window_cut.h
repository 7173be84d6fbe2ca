#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/json_document.h"

namespace tarvex::gtk {

// A part of a window in device pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
};

// Reads a page's list of rectangles, [x, y, width, height] one after the other in
// device pixels; nullopt (with why in `error`) for anything else. Empty rectangles are
// left out.
std::optional<std::vector<PixelRect>> read_pixel_rects(const Json& numbers, std::string& error);

// The smallest rectangle holding them all; nothing for none.
std::optional<PixelRect> bounds(const std::vector<PixelRect>& rects);

// Lets the window show only these rectangles of it, or all of it again (nullopt): X
// draws nothing of it elsewhere, whatever its pixels hold there.
void cut_window(GdkWindow* window, const std::optional<std::vector<PixelRect>>& shown);

}  // namespace tarvex::gtk
