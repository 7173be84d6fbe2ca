#pragma once

#include "overlay/overlay_config.h"

namespace tarvex::bench {

// An overlay that shows, with 20 bindings: the six single ones (two on mouse buttons),
// seven heads-up keys and seven switch keys.
inline OverlayConfig twenty_bindings() {
    OverlayConfig config;
    config.enabled = true;
    config.has_crosshair = true;
    Hotkeys& keys = config.hotkeys;
    keys.toggle = 0x70 | (1u << 16);  // Ctrl+F1
    keys.move_mode = 0x71;
    keys.fire = 0x01;
    keys.aim = 0x02;
    keys.arcade = 0x72 | (1u << 17);
    keys.next_position = 0x73;
    for (HotkeyCode code = 0x74; code < 0x74 + 7; ++code)
        keys.hud.push_back(code);
    for (HotkeyCode code = 0x31; code < 0x31 + 7; ++code)
        keys.switches.push_back(code | (1u << 18));
    return config;
}

}  // namespace tarvex::bench
