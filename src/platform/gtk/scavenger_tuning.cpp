#include "platform/gtk/scavenger_tuning.h"

#include <dlfcn.h>

#include <cstdint>

namespace tarvex::gtk {
namespace {

// libpas's own tuning knobs, exported by JavaScriptCore and meant to be set at any time.
// They are looked up rather than linked: they are no part of WebKit's interface, and a
// WebKit update without them must leave the program starting, with the defaults.
template <typename T>
T* knob(const char* name) {
    return static_cast<T*>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

bool quiet_scavenger() {
    auto* period_ms = knob<double>("pas_scavenger_period_in_milliseconds");
    auto* kept_ns = knob<std::uint64_t>("pas_scavenger_max_epoch_delta");
    if (!period_ms || !kept_ns)
        return false;
    *period_ms = 1000.;
    *kept_ns = std::uint64_t{2} * 1000 * 1000 * 1000;
    return true;
}

}  // namespace tarvex::gtk
