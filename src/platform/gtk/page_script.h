#pragma once

#include <string_view>

namespace tarvex::gtk {

// The name of the script-message channel every page posts its calls to.
inline constexpr std::string_view kMessageChannel = "tarvex";

// The user script injected at document start into every page of every window: the
// page interface object `window.__TARVEX__` (invoke, listen, emitTo, version) and the
// function events are delivered through.
std::string_view page_interface_script();

// The body of the function call that hands one event to a page; the event name and
// the payload's JSON text arrive as its arguments `event` and `payload`, never as
// script text.
inline constexpr std::string_view kDeliverEventBody = "window.__TARVEX_DELIVER__(event, payload);";

}  // namespace tarvex::gtk
