#pragma once

#include <functional>
#include <optional>

#include "common/json_document.h"
#include "platform/gtk/gtk_host.h"

namespace tarvex::gtk {

// Test builds only: a line-based JSON channel on the Unix socket named by
// TARVEX_AUTOMATION_SOCKET, through which end-to-end tests read and drive what cannot
// be observed from outside. The socket is the user's alone (0600) and a connection of
// another user is closed unanswered. One request per line, one answer per line:
//   {"op": "eval", "window": "main", "script": "return await ..."} -> the script's
//       JSON result (the script is the body of an async function, run in the page)
//   {"op": "tray-menu", "id": "toggle"}                              -> the menu callback
//   {"op": "tray-icon", "kind": "click", "button": "left", "released": true}
//   {"op": "close", "window": "main"}                                -> a close request
//   {"op": "windows"}       -> [{"label", "handle", "visible"}]
//   {"op": "events"}        -> the names of the events sent so far, in order
//   {"op": "times"}         -> {"sent": {event: t}, "delivered": {event: t}, "drawn": {window:
//   [t]}}:
//       when each event was last sent and last handed to a page, and when each window's
//       view finished drawing since the request before, in milliseconds since the epoch
//       (the clock the pages read as performance.timeOrigin + performance.now()); the
//       first request starts following the draws of the windows open then
//   {"op": "open-window", "window": "arcade", "page": "index.html?arcade=1"}
//   {"op": "preload", "window": "main", "script": "..."} -> the script runs before the page
//       interface object at every load of the window from now on (a stand-in host defined
//       there keeps the host's own away), and the page loads again
//   {"op": "tooltip", "window": "main"} -> the tooltip GTK shows over the window's view,
//       {"text", "left", "top", "right", "bottom"} in the view's coordinates, or null
//   anything else goes to `extension`, which answers a value or nothing (unknown op).
// Answers are {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
using AutomationExtension = std::function<std::optional<Json>(const Json& request)>;

// Starts listening when the variable is set; returns false when it is set but the
// socket cannot be opened.
bool start_automation_channel(GtkHost& host, AutomationExtension extension);

}  // namespace tarvex::gtk
