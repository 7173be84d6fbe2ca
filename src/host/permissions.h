#pragma once

#include <span>
#include <string_view>

namespace tarvex {

// The groups of the host's own page-callable operations.
enum class OperationGroup {
    app_info,   // name, identifier, version, host version; listener registration
    events,     // send to all, send to one label, listen, stop listening
    autostart,  // start with the session: is enabled, enable, disable
    files,      // exists, read and write text files, within the file scope
    http,       // requests within the HTTP scope
    windows,    // the calling window's own queries and title-bar actions
    pages,      // page queries, developer tools
    menus,      // menus, tray icons, images, paths, resources
    clipboard,  // the system clipboard's text
    drawing,    // what of the calling window shows: only what its page drew, where cut
};

// A permission set grants groups to the windows it names. File and HTTP scopes are
// checked by those groups' operations on canonical paths and parsed URLs.
struct PermissionSet {
    std::string_view name;
    std::span<const std::string_view> windows;
    std::span<const OperationGroup> grants;
};

// The compiled-in sets: the main set (window `main`, every group) and the page set
// (`overlay` and `arcade`: application information, events and their drawing only).
std::span<const PermissionSet> permission_sets();

// Whether some set naming the window grants the group.
bool permitted(std::string_view window_label, OperationGroup group);

}  // namespace tarvex
