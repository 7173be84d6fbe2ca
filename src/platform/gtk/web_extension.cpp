// Loaded by WebKit into each web process of the program's web context as it starts.
#include <webkit2/webkit-web-extension.h>

#include "platform/gtk/scavenger_tuning.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
    tarvex::gtk::quiet_scavenger();
}
