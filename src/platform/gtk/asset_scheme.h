#pragma once

#include <webkit2/webkit2.h>

namespace tarvex::gtk {

// Serves the embedded page bundle under tarvex://localhost/. Only the compiled-in table
// answers; every other path (and every other host name) gets a 404.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace tarvex::gtk
