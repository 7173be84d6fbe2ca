#include "platform/x11/monitor_queries.h"

#include <xcb/randr.h>

namespace tarvex::x11 {

std::vector<std::optional<MonitorInfo>> randr_monitors(Connection& c) {
    std::vector<std::optional<MonitorInfo>> monitors;
    if (!c.has_monitors()) {
        monitors.push_back(
            MonitorInfo{ScreenRect{0, 0, c.screen_width(), c.screen_height()}, true});
        return monitors;
    }
    Reply<xcb_randr_get_monitors_reply_t> reply{xcb_randr_get_monitors_reply(
        c.get(), xcb_randr_get_monitors(c.get(), c.root(), 1), nullptr)};
    if (!reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        monitors.push_back(
            MonitorInfo{ScreenRect{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    return monitors;
}

}  // namespace tarvex::x11
