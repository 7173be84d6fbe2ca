#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <variant>

namespace tarvex::x11 {

enum class ClipboardEncoding { utf8, latin1 };

// The clipboard's text as its owner sent it: UTF-8 (UTF8_STRING) or Latin-1 (STRING).
struct ClipboardBytes {
    std::string bytes;
    ClipboardEncoding encoding = ClipboardEncoding::utf8;
};

enum class ClipboardMiss {
    no_text,     // nobody owns the selection, or its owner offers no text
    too_long,    // more than the limit: the rest was never asked for
    no_answer,   // the owner did not hand the text over in time
    no_display,  // the X server could not be reached
};

// The two selections a paste takes its text from: the clipboard (Ctrl+V) and the
// primary selection (a middle click).
enum class Selection { clipboard, primary };

// Asks the owner of the selection for its text over a connection of its own, so the
// caller's thread alone waits, and takes at most `limit` bytes of it: a text the owner
// says is longer, at once or piece by piece (INCR), is refused as too long without
// reading the rest. Gives up at `deadline`, however the owner behaves: silent, or
// handing the text over a little at a time.
std::variant<ClipboardBytes, ClipboardMiss> read_selection_text(
    const std::string& display, Selection selection, std::size_t limit,
    std::chrono::steady_clock::time_point deadline);

}  // namespace tarvex::x11
