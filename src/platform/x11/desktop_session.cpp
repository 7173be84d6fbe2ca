#include "platform/x11/desktop_session.h"

#include <cstdlib>
#include <string_view>

namespace tarvex::x11 {

DesktopSession desktop_session_of(const char* wayland_display, const char* session_type) {
    // A compositor gives its clients WAYLAND_DISPLAY; a login manager that started a
    // Wayland session says so in XDG_SESSION_TYPE even where the first is not passed on.
    if (wayland_display && *wayland_display)
        return DesktopSession::wayland;
    if (session_type && std::string_view(session_type) == "wayland")
        return DesktopSession::wayland;
    return DesktopSession::x11;
}

DesktopSession desktop_session_from_environment() {
    return desktop_session_of(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

}  // namespace tarvex::x11
