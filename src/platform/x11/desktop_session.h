#pragma once

#include "platform/system.h"

namespace tarvex::x11 {

// Which session the desktop says it is, from the values of WAYLAND_DISPLAY and
// XDG_SESSION_TYPE (null when unset).
DesktopSession desktop_session_of(const char* wayland_display, const char* session_type);

// The same, read from this process's environment.
DesktopSession desktop_session_from_environment();

}  // namespace tarvex::x11
