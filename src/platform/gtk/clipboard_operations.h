#pragma once

#include <chrono>
#include <cstddef>

#include "host/host_operations.h"

namespace tarvex::gtk {

// The most of the clipboard's text a page is handed, in UTF-16 code units: what the AI
// dialog's reply box holds, the one place a page pastes the clipboard into.
inline constexpr std::size_t kClipboardTextLimit = 100'000;
// The same in bytes, read before the text is counted: a UTF-16 code unit takes at most
// three bytes of UTF-8, so a text of more bytes is too long however it is made up.
inline constexpr std::size_t kClipboardTextByteBound = 3 * kClipboardTextLimit;

// How long a read waits for the owner of the clipboard to hand its text over, however it
// behaves: silent, or handing it over a little at a time.
inline constexpr std::chrono::milliseconds kClipboardPatience{5000};

// "host.clipboard.read_text" {selection?} -> the text on the system clipboard, or with
// "selection": "primary" the primary selection (what a middle click pastes), whichever
// program put it there; null when it holds no text; {"tooLong": true} when it holds more
// than kClipboardTextLimit, the rest never read; {"noAnswer": true} when its owner did not
// hand it over within kClipboardPatience. Read on a worker, so the windows go on answering
// meanwhile, and one read at a time, however many calls come at once: the calls that come
// while one runs share its answer, so a burst takes one connection to the display.
void register_clipboard_operations(HostOperations& operations, AppHost& host);

}  // namespace tarvex::gtk
