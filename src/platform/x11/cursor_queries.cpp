/*
 * Reads the current cursor image through XFixes and reports whether any pixel has nonzero alpha,
 * with nothing when XFixes is absent or the request fails.
 */
#include "platform/x11/cursor_queries.h"

#include <xcb/xfixes.h>

namespace tarvex::x11 {

std::optional<bool> pointer_visible(Connection& c) {
    if (!c.has_cursor_image())
        return std::nullopt;
    Reply<xcb_xfixes_get_cursor_image_reply_t> image{
        xcb_xfixes_get_cursor_image_reply(c.get(), xcb_xfixes_get_cursor_image(c.get()), nullptr)};
    if (!image)
        return std::nullopt;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
    for (int i = 0; i < count; ++i) {
        // Pixels are ARGB, so the top byte is alpha.
        if (pixels[i] >> 24 != 0)
            return true;
    }
    return false;
}

}  // namespace tarvex::x11
