/*
 * Turns a page's flat list of numbers into device-pixel rectangles, finds their bounding box, and
 * applies them to an X window as its bounding shape. read_pixel_rects checks and clamps each group
 * of four numbers so that later sums stay within int. bounds unites what it returns. cut_window
 * hands the list to the X Shape extension, or clears the shape when given nullopt.
 */
#include "platform/gtk/window_cut.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvex::gtk {
namespace {

// Far beyond any screen: a rectangle is kept within it so that no sum overflows.
constexpr int kFarthest = 1 << 20;

// Accepts only JSON numbers that are finite, have no fractional part and are at most INT_MAX in
// magnitude: 3.0 gives 3, while 3.5, NaN or 3e10 give nullopt.
std::optional<int> whole_number(const Json& value) {
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || number != std::trunc(number) ||
        std::abs(number) > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

std::optional<std::vector<PixelRect>> read_pixel_rects(const Json& numbers, std::string& error) {
    // A length that is not a multiple of four fails as a whole rather than being truncated, so [0,
    // 0, 10] is an error.
    if (!numbers.is_array() || numbers.size() % 4 != 0) {
        error = "rectangles are a list of x, y, width and height, four numbers each";
        return std::nullopt;
    }
    std::vector<PixelRect> rects;
    rects.reserve(numbers.size() / 4);
    for (std::size_t i = 0; i < numbers.size(); i += 4) {
        std::optional<int> values[4];
        for (std::size_t j = 0; j < 4; ++j)
            values[j] = whole_number(numbers[i + j]);
        if (!values[0] || !values[1] || !values[2] || !values[3] || *values[2] < 0 ||
            *values[3] < 0) {
            error = "a rectangle is four whole numbers, its width and height not negative";
            return std::nullopt;
        }
        // Clamping coordinates to ±kFarthest and capping sizes at it keeps x + width at or below
        // 2^21, so bounds cannot overflow. For example, x = 5,000,000 becomes 1,048,576.
        const int x = std::clamp(*values[0], -kFarthest, kFarthest);
        const int y = std::clamp(*values[1], -kFarthest, kFarthest);
        const PixelRect rect{x, y, std::min(*values[2], kFarthest),
                             std::min(*values[3], kFarthest)};
        // Zero-sized rectangles pass the check but are dropped, so a valid list can come back
        // empty.
        if (rect.width > 0 && rect.height > 0)
            rects.push_back(rect);
    }
    return rects;
}

std::optional<PixelRect> bounds(const std::vector<PixelRect>& rects) {
    if (rects.empty())
        return std::nullopt;
    // Starting from the first rectangle rather than from extreme values: {0, 0, 10, 10} and {20,
    // 5, 5, 5} give {0, 0, 25, 10}.
    int left = rects.front().x;
    int top = rects.front().y;
    int right = left;
    int bottom = top;
    for (const PixelRect& rect : rects) {
        left = std::min(left, rect.x);
        top = std::min(top, rect.y);
        right = std::max(right, rect.x + rect.width);
        bottom = std::max(bottom, rect.y + rect.height);
    }
    return PixelRect{left, top, right - left, bottom - top};
}

void cut_window(GdkWindow* window, const std::optional<std::vector<PixelRect>>& shown) {
    // Straight to X, in the device pixels it counts in: GDK, given a shape, takes it
    // for a clip of its own and stops passing on the shapes that follow.
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window id = GDK_WINDOW_XID(window);
    // A None mask removes the bounding shape, so the whole window shows again.
    if (!shown) {
        XShapeCombineMask(display, id, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    std::vector<XRectangle> rectangles;
    rectangles.reserve(shown->size());
    for (const PixelRect& rect : *shown) {
        // X's rectangles are 16-bit; a window is far smaller.
        const int left = std::clamp(rect.x, -32768, 32767);
        const int top = std::clamp(rect.y, -32768, 32767);
        rectangles.push_back({static_cast<short>(left), static_cast<short>(top),
                              static_cast<unsigned short>(std::min(rect.width, 65535)),
                              static_cast<unsigned short>(std::min(rect.height, 65535))});
    }
    // An empty but present list sets an empty shape, which shows nothing of the window; this
    // differs from nullopt. Unsorted makes the server assume no order among the rectangles.
    XShapeCombineRectangles(display, id, ShapeBounding, 0, 0, rectangles.data(),
                            static_cast<int>(rectangles.size()), ShapeSet, Unsorted);
}

}  // namespace tarvex::gtk
