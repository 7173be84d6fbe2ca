#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex::gtk {

// The name of the script-message channel every page posts its calls to.
inline constexpr std::string_view kMessageChannel = "tarvex";

// A call goes out as the message [name, JSON text of the arguments], with a long text it
// hands over as it is after them; its answer comes back as the JSON text {"ok": true,
// "value": ...} or {"ok": false, "error": "..."}. A call whose arguments and text are
// longer than this many code units together goes out in pieces instead, [name, a piece of
// the arguments' JSON, a piece of the text (null when the call has none), the code units
// of the pieces before, the code units still to come], of at most this many code units
// each: the engine copies a message whole, holding up the page as it posts it and the
// program's windows as it hands it over. Each piece but the last is answered with null
// once the host has taken it, and only then does the next go out; the last is answered as
// the call.
inline constexpr std::size_t kCallPieceUnits = 1024 * 1024;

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
