#pragma once

#include "host/host_operations.h"

namespace tarvex::gtk {

// "host.clipboard.read_text" -> the text on the system clipboard, whichever program put
// it there; an error when it holds no text or its owner does not answer.
void register_clipboard_operations(HostOperations& operations);

}  // namespace tarvex::gtk
