#include "platform/x11/window_queries.h"

#include <xcb/res.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tarvex::x11 {
namespace {

constexpr std::uint32_t kIconicState = 3;

// Requests for one window's owner, sent together so their replies come back in one
// round trip. The X resource extension names the client that created the window; the
// window's own _NET_WM_PID claim is the fallback.
struct PidCookies {
    std::optional<xcb_res_query_client_ids_cookie_t> client_ids;
    xcb_get_property_cookie_t wm_pid;
};

PidCookies request_pid(Connection& c, xcb_window_t window) {
    PidCookies cookies{std::nullopt, xcb_ewmh_get_wm_pid(&c.ewmh(), window)};
    if (c.has_client_ids()) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.client_ids = xcb_res_query_client_ids(c.get(), 1, &spec);
    }
    return cookies;
}

std::uint32_t receive_pid(Connection& c, const PidCookies& cookies) {
    std::uint32_t pid = 0;
    if (cookies.client_ids) {
        Reply<xcb_res_query_client_ids_reply_t> reply{
            xcb_res_query_client_ids_reply(c.get(), *cookies.client_ids, nullptr)};
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem > 0;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1) {
                    pid = *xcb_res_client_id_value_value(it.data);
                    break;
                }
            }
        }
    }
    std::uint32_t claimed = 0;
    const bool has_claim = xcb_ewmh_get_wm_pid_reply(&c.ewmh(), cookies.wm_pid, &claimed, nullptr);
    if (pid == 0 && has_claim)
        pid = claimed;
    return pid;
}

struct IconicCookies {
    xcb_get_property_cookie_t net_state;
    xcb_get_property_cookie_t wm_state;
};

IconicCookies request_iconic(Connection& c, xcb_window_t window) {
    return {xcb_ewmh_get_wm_state(&c.ewmh(), window),
            xcb_get_property(c.get(), 0, window, c.wm_state_atom(), c.wm_state_atom(), 0, 2)};
}

bool receive_iconic(Connection& c, const IconicCookies& cookies) {
    bool iconic = false;
    xcb_ewmh_get_atoms_reply_t states;
    if (xcb_ewmh_get_wm_state_reply(&c.ewmh(), cookies.net_state, &states, nullptr)) {
        iconic = std::find(states.atoms, states.atoms + states.atoms_len,
                           c.ewmh()._NET_WM_STATE_HIDDEN) != states.atoms + states.atoms_len;
        xcb_ewmh_get_atoms_reply_wipe(&states);
    }
    Reply<xcb_get_property_reply_t> wm_state{
        xcb_get_property_reply(c.get(), cookies.wm_state, nullptr)};
    if (wm_state && wm_state->format == 32 && xcb_get_property_value_length(wm_state.get()) >= 4) {
        iconic = iconic || *static_cast<const std::uint32_t*>(
                               xcb_get_property_value(wm_state.get())) == kIconicState;
    }
    return iconic;
}

struct RectCookies {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
};

RectCookies request_client_rect(Connection& c, xcb_window_t window) {
    return {xcb_get_geometry(c.get(), window),
            xcb_translate_coordinates(c.get(), window, c.root(), 0, 0)};
}

std::optional<ScreenRect> receive_client_rect(Connection& c, const RectCookies& cookies) {
    Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c.get(), cookies.geometry, nullptr)};
    Reply<xcb_translate_coordinates_reply_t> origin{
        xcb_translate_coordinates_reply(c.get(), cookies.origin, nullptr)};
    if (!geometry || !origin)
        return std::nullopt;
    return ScreenRect{origin->dst_x, origin->dst_y, origin->dst_x + geometry->width,
                      origin->dst_y + geometry->height};
}

// A property's text: UTF8_STRING as it is, STRING (Latin-1) converted to UTF-8.
std::string property_text(Connection& c, const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    if (reply->type == c.ewmh().UTF8_STRING)
        return std::string(data, data + length);
    std::string text;
    for (int i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace

WindowHandle active_window(Connection& c) {
    xcb_window_t window = XCB_NONE;
    if (!xcb_ewmh_get_active_window_reply(&c.ewmh(), xcb_ewmh_get_active_window(&c.ewmh(), 0),
                                          &window, nullptr)) {
        return 0;
    }
    return window;
}

std::optional<std::string> window_manager_name(Connection& c) {
    xcb_window_t check = XCB_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(
            &c.ewmh(), xcb_ewmh_get_supporting_wm_check(&c.ewmh(), c.ewmh().screens[0]->root),
            &check, nullptr) ||
        check == XCB_NONE) {
        return std::nullopt;
    }
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c.get(),
        xcb_get_property(c.get(), 0, check, c.ewmh()._NET_WM_NAME, c.ewmh().UTF8_STRING, 0, 256),
        nullptr);
    std::string name = property_text(c, reply);
    std::free(reply);
    return name;
}

std::uint32_t window_pid(Connection& c, xcb_window_t window) {
    if (window == XCB_NONE)
        return 0;
    return receive_pid(c, request_pid(c, window));
}

bool window_iconic(Connection& c, xcb_window_t window) {
    if (window == XCB_NONE)
        return false;
    return receive_iconic(c, request_iconic(c, window));
}

std::optional<ScreenRect> client_rect(Connection& c, xcb_window_t window) {
    if (window == XCB_NONE)
        return std::nullopt;
    return receive_client_rect(c, request_client_rect(c, window));
}

std::optional<ScreenRect> frame_rect(Connection& c, xcb_window_t window) {
    if (window == XCB_NONE)
        return std::nullopt;
    const RectCookies rect_cookies = request_client_rect(c, window);
    const xcb_get_property_cookie_t extents_cookie = xcb_ewmh_get_frame_extents(&c.ewmh(), window);
    std::optional<ScreenRect> rect = receive_client_rect(c, rect_cookies);
    xcb_ewmh_get_extents_reply_t extents{};
    if (xcb_ewmh_get_frame_extents_reply(&c.ewmh(), extents_cookie, &extents, nullptr) && rect) {
        rect->left -= static_cast<std::int32_t>(extents.left);
        rect->top -= static_cast<std::int32_t>(extents.top);
        rect->right += static_cast<std::int32_t>(extents.right);
        rect->bottom += static_cast<std::int32_t>(extents.bottom);
    }
    return rect;
}

std::vector<TopLevelWindow> managed_windows(Connection& c) {
    xcb_ewmh_get_windows_reply_t list;
    if (!xcb_ewmh_get_client_list_stacking_reply(
            &c.ewmh(), xcb_ewmh_get_client_list_stacking(&c.ewmh(), 0), &list, nullptr)) {
        return {};
    }
    std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    std::reverse(windows.begin(), windows.end());  // the list runs bottom to top

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        IconicCookies iconic;
        xcb_get_property_cookie_t transient_for;
        xcb_get_property_cookie_t net_name;
        xcb_get_property_cookie_t name;
        PidCookies pid;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        cookies.push_back({
            xcb_get_window_attributes(c.get(), window),
            request_iconic(c, window),
            xcb_get_property(c.get(), 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            xcb_get_property(c.get(), 0, window, c.ewmh()._NET_WM_NAME, c.ewmh().UTF8_STRING, 0,
                             4096),
            xcb_get_property(c.get(), 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             4096),
            request_pid(c, window),
        });
    }

    std::vector<TopLevelWindow> result;
    result.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Cookies& k = cookies[i];
        TopLevelWindow window;
        window.window = windows[i];
        Reply<xcb_get_window_attributes_reply_t> attributes{
            xcb_get_window_attributes_reply(c.get(), k.attributes, nullptr)};
        const bool iconic = receive_iconic(c, k.iconic);
        Reply<xcb_get_property_reply_t> transient{
            xcb_get_property_reply(c.get(), k.transient_for, nullptr)};
        Reply<xcb_get_property_reply_t> net_name{
            xcb_get_property_reply(c.get(), k.net_name, nullptr)};
        Reply<xcb_get_property_reply_t> name{xcb_get_property_reply(c.get(), k.name, nullptr)};
        window.pid = receive_pid(c, k.pid);
        if (!attributes)
            continue;  // gone since the list was read
        // A minimised window is unmapped here but still counts as shown, as on Windows.
        window.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE || iconic;
        window.owned =
            transient && transient->format == 32 &&
            xcb_get_property_value_length(transient.get()) >= 4 &&
            *static_cast<const xcb_window_t*>(xcb_get_property_value(transient.get())) != XCB_NONE;
        window.title = property_text(c, net_name.get());
        if (window.title.empty())
            window.title = property_text(c, name.get());
        result.push_back(std::move(window));
    }
    return result;
}

}  // namespace tarvex::x11
