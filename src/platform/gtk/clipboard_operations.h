#pragma once

#include <cstddef>

#include "host/host_operations.h"

namespace tarvex::gtk {

// The most of the clipboard's text a page is handed, in UTF-16 code units: what the AI
// dialog's reply box holds, the one place a page pastes the clipboard into.
inline constexpr std::size_t kClipboardTextLimit = 100'000;
// The same in bytes, read before the text is counted: a UTF-16 code unit takes at most
// three bytes of UTF-8, so a text of more bytes is too long however it is made up.
inline constexpr std::size_t kClipboardTextByteBound = 3 * kClipboardTextLimit;

// "host.clipboard.read_text" -> the text on the system clipboard, whichever program put
// it there; {"tooLong": true} when it holds more than kClipboardTextLimit, the rest never
// read; an error when it holds no text or its owner does not answer. Read on a worker,
// so the windows go on answering meanwhile.
void register_clipboard_operations(HostOperations& operations, AppHost& host);

}  // namespace tarvex::gtk
