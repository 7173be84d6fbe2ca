#include "platform/x11/compositing_queries.h"

#include <cstdint>
#include <optional>

#include "platform/x11/connection.h"

namespace tarvex::x11 {
namespace {

xcb_get_property_cookie_t request_cardinal(Connection& c, xcb_window_t window, xcb_atom_t name) {
    return xcb_get_property(c.get(), 0, window, name, XCB_ATOM_CARDINAL, 0, 1);
}

// The property's value, nullopt when the window has none (or is gone).
std::optional<std::uint32_t> receive_cardinal(Connection& c, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(c.get(), cookie, nullptr)};
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace

bool compositing_manager_running(Connection& c) {
    if (c.compositing_manager_atom() == XCB_ATOM_NONE)
        return false;
    Reply<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
        c.get(), xcb_get_selection_owner(c.get(), c.compositing_manager_atom()), nullptr)};
    return owner && owner->owner != XCB_NONE;
}

bool window_bypasses_compositing(Connection& c, xcb_window_t window) {
    if (window == XCB_NONE)
        return false;
    // Both asked at once: one round trip.
    const xcb_get_property_cookie_t bypass =
        request_cardinal(c, window, c.bypass_compositor_atom());
    const xcb_get_property_cookie_t block = request_cardinal(c, window, c.block_compositing_atom());
    // 2 asks the manager to keep blending, 0 leaves it to the manager.
    const bool bypasses = receive_cardinal(c, bypass) == 1u;
    const std::optional<std::uint32_t> blocks = receive_cardinal(c, block);
    return bypasses || (blocks && *blocks != 0);
}

}  // namespace tarvex::x11
