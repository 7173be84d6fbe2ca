#include "platform/gtk/scavenger_tuning.h"

#include <cstdint>

// libpas's own tuning knobs, exported by JavaScriptCore and meant to be set at any time.
extern "C" {
extern double pas_scavenger_period_in_milliseconds;
extern std::uint64_t pas_scavenger_max_epoch_delta;  // nanoseconds
}

namespace tarvex::gtk {

void quiet_scavenger() {
    pas_scavenger_period_in_milliseconds = 1000.;
    pas_scavenger_max_epoch_delta = std::uint64_t{2} * 1000 * 1000 * 1000;
}

}  // namespace tarvex::gtk
