#pragma once

#include <map>
#include <string>

namespace tarvex::bench {

// A way of sharing web processes between the pages, as test builds let a benchmark
// choose it (TARVEX_WEB_PROCESSES).
struct WebProcessModel {
    const char* description;
    const char* setting;  // empty: the program's own choice
};

inline constexpr WebProcessModel kOnePerWindow{"one web process per window (as the program runs)",
                                               ""};
inline constexpr WebProcessModel kOverlayApart{
    "only the overlay's page in a web process of its own", "overlay-apart"};
inline constexpr WebProcessModel kAllShared{"one web process for all windows", "shared"};

inline void choose(std::map<std::string, std::string>& environment, const WebProcessModel& model) {
    if (*model.setting != '\0')
        environment["TARVEX_WEB_PROCESSES"] = model.setting;
}

}  // namespace tarvex::bench
