/*
 * Builds the script each window's page runs before its own code. The script defines a frozen
 * window.__TARVEX__ (invoke, listen, emitTo, version) and window.__TARVEX_DELIVER__, which hands
 * an event's payload text to that event's listeners. Calls are posted as arrays to the tarvex
 * message handler. Per page, the script keeps the limits the host's gate keeps: one call bound of
 * units held at once and at most kCallsAtOnce calls, with calls queued in the order they were
 * made. A call whose arguments and text pass kCallPieceUnits goes out in pieces, each after the
 * host has answered the one before.
 */
#include "platform/gtk/page_script.h"

#include "common/json_document.h"
#include "host/page_call_bound.h"

namespace tarvex::gtk {

// A second run finds __TARVEX__ already defined and leaves it, and a page without the channel gets
// nothing. A call throws the too-large message at once when its units pass the bound. It then
// waits its turn and the previous call's posting, and counts UTF-8 bytes only when three per unit
// could pass the bound. Each piece is [name, args, text, before, after]. With pieceUnits 4, args
// of 2 units and text of 7 go out as pieces with before/after 0/5, 4/1 and 8/0. pieceOf may end a
// piece a unit short so as not to split a surrogate pair.
std::string page_interface_script(std::string_view window_label) {
    // The messages and answers are those page_script.h describes.
    // Everything the object relies on is captured here, before page code runs.
    static constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__TARVEX__")) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tarvex;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const listeners = new Map();
  const callBound = CALL_BOUND;
  const callsAtOnce = CALLS_AT_ONCE;
  const pieceUnits = PIECE_UNITS;
  const tooLarge = TOO_LARGE;

  // The text's length in UTF-8, the form the host keeps it in: a character of the Basic
  // Multilingual Plane takes up to three bytes, one beyond it four, a lone surrogate the
  // three of its replacement. Counted only past ASCII, which the engine finds far faster.
  const isAscii = RegExp.prototype.test.bind(/^[\x00-\x7f]*$/);
  const utf8Length = (text) => {
    let bytes = text.length;
    if (isAscii(text)) return bytes;
    for (let index = 0; index < text.length; index++) {
      const unit = text.charCodeAt(index);
      if (unit < 0x80) continue;
      if (unit < 0x800) {
        bytes += 1;
      } else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(index + 1) & 0xfc00) === 0xdc00) {
        bytes += 2;
        index += 1;
      } else {
        bytes += 2;
      }
    }
    return bytes;
  };

  // The calls under way hold together no more than one call's bound and number no more
  // than callsAtOnce, as the host holds them to: a call waits its turn, in the order the
  // calls were made.
  let heldUnits = 0;
  let heldCalls = 0;
  const waiting = [];
  const fits = (units) => heldCalls < callsAtOnce && heldUnits + units <= callBound;
  const turn = (units) => {
    if (waiting.length === 0 && fits(units)) {
      heldUnits += units;
      heldCalls += 1;
      return undefined;
    }
    return new Promise((go) => waiting.push({ units, go }));
  };
  const giveBack = (units) => {
    heldUnits -= units;
    heldCalls -= 1;
    while (waiting.length > 0 && fits(waiting[0].units)) {
      const next = waiting.shift();
      heldUnits += next.units;
      heldCalls += 1;
      next.go();
    }
  };

  // The calls' messages go out in the order the calls were made, a long call's pieces one
  // after another with nothing between them.
  let posting = Promise.resolve();

  // The piece of a part from `at`, of at most `room` code units, never ending between the
  // two halves of a character beyond the Basic Multilingual Plane.
  const pieceOf = (part, at, room) => {
    let end = Math.min(part.length, at + room);
    if (end > at && end < part.length && (part.charCodeAt(end - 1) & 0xfc00) === 0xd800) end -= 1;
    return part.substring(at, end);
  };

  // A long call goes out in pieces, each once the host has taken the one before: the page
  // goes on answering between them, and the engine copies no more than a piece at once.
  // Gives the last piece's answer, the call's, once that piece is out.
  const postInPieces = async ([name, argsText, text]) => {
    const total = argsText.length + (text === undefined ? 0 : text.length);
    let before = 0;
    let argsAt = 0;
    let textAt = 0;
    for (;;) {
      const argsPiece = pieceOf(argsText, argsAt, pieceUnits);
      argsAt += argsPiece.length;
      const textPiece = text === undefined ? null : pieceOf(text, textAt, pieceUnits - argsPiece.length);
      if (textPiece !== null) textAt += textPiece.length;
      const units = argsPiece.length + (textPiece === null ? 0 : textPiece.length);
      const after = total - before - units;
      const answer = post([name, argsPiece, textPiece, before, after]);
      before += units;
      if (after === 0) return { answer };
      const taken = await answer;
      if (!parse(taken).ok) return { answer: taken };
    }
  };

  const call = async (name, args, text) => {
    const argsText = stringify(args === undefined || args === null ? {} : args);
    const message = [String(name), argsText === undefined ? "{}" : argsText];
    // Neither written out as JSON here nor read as JSON by the host: a megabyte of it
    // would hold up both for a tenth of a second.
    if (text !== undefined) message.push(String(text));
    // Handed over, a call costs the program its copy however soon the host refuses it.
    // Its length counts in code units, and its bytes too where they could pass the bound.
    let units = 0;
    for (let index = 0; index < message.length; index++) units += message[index].length;
    if (units > callBound) throw tooLarge;
    const previous = posting;
    let posted;
    posting = new Promise((done) => {
      posted = done;
    });
    await turn(units);
    try {
      let sent;
      try {
        await previous;
        if (units * 3 > callBound) {
          let bytes = 0;
          for (let index = 0; index < message.length; index++) bytes += utf8Length(message[index]);
          if (bytes > callBound) throw tooLarge;
        }
        sent = units - message[0].length > pieceUnits ? await postInPieces(message) : { answer: post(message) };
      } finally {
        posted();
      }
      const reply = parse(await sent.answer);
      if (reply.ok) return reply.value;
      throw reply.error;
    } finally {
      giveBack(units);
    }
  };

  const listen = async (event, handler) => {
    event = String(event);
    if (typeof handler !== "function") throw "listen needs a function";
    let set = listeners.get(event);
    if (!set) {
      set = new Set();
      listeners.set(event, set);
    }
    const entry = (payload) => handler(payload);
    set.add(entry);
    try {
      await call("host.event.listen", { event });
    } catch (error) {
      set.delete(entry);
      throw error;
    }
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      set.delete(entry);
      if (set.size === 0 && listeners.get(event) === set) listeners.delete(event);
      call("host.event.unlisten", { event }).catch(() => {});
    };
  };

  const deliver = (event, payloadText) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = parse(payloadText);
    for (const entry of Array.from(set)) {
      try {
        entry(payload);
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  };

  Object.defineProperty(window, "__TARVEX_DELIVER__", { value: deliver });
  Object.defineProperty(window, "__TARVEX__", {
    value: Object.freeze({
      invoke: (command, args, text) => call(command, args, text),
      listen,
      emitTo: async (label, event, payload) => {
        await call("host.event.emit_to", {
          target: String(label),
          event: String(event),
          payload: payload === undefined ? null : payload,
        });
      },
      version: () => call("host.app.version", {}),
    }),
  });
})();
)JS";
    // A listener is registered before the host is asked and removed again if that fails. The
    // function listen returns acts once, drops an emptied set and tells the host, ignoring a
    // refusal. deliver parses the payload once and walks a copy of the set, so handlers may
    // unlisten meanwhile; a throwing handler's error is rethrown from a timer so the rest still
    // run.
    std::string script(kScript);
    const auto fill = [&script](std::string_view mark, const std::string& value) {
        // Each mark stands once in kScript, so replacing its first occurrence fills it.
        script.replace(script.find(mark), mark.size(), value);
    };
    // The same per-window bound the host checks incoming calls against, so page and host agree on
    // what fits.
    fill("CALL_BOUND", std::to_string(page_call_bound(window_label)));
    fill("CALLS_AT_ONCE", std::to_string(kCallsAtOnce));
    fill("PIECE_UNITS", std::to_string(kCallPieceUnits));
    // Dumped as JSON, the message becomes a quoted, escaped string literal that is valid script
    // whatever characters it holds.
    fill("TOO_LARGE", Json(page_call_too_large_message(window_label)).dump());
    return script;
}

}  // namespace tarvex::gtk
