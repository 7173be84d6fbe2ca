#pragma once

#include <string>
#include <string_view>

namespace tarvex::gtk {

// The name of the script-message channel every page posts its calls to.
inline constexpr std::string_view kMessageChannel = "tarvex";

// The user script injected at document start into every page of a window: the page
// interface object `window.__TARVEX__` (invoke, listen, emitTo, version) and the
// function events are delivered through. A call larger than the window's bound (its
// name's code units, its arguments' JSON and text in UTF-8) is refused there with the
// host's own message, before any of it leaves the page; a call that would take the
// window's calls under way past what they may hold together waits there for its turn.
std::string page_interface_script(std::string_view window_label);

// The body of the function call that hands one event to a page; the event name and
// the payload's JSON text arrive as its arguments `event` and `payload`, never as
// script text.
inline constexpr std::string_view kDeliverEventBody = "window.__TARVEX_DELIVER__(event, payload);";

}  // namespace tarvex::gtk
