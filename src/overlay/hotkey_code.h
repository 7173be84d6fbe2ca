#pragma once

#include <cstdint>

#include "overlay/overlay_config.h"
#include "platform/system.h"

namespace tarvex {

namespace vk {
inline constexpr std::uint16_t kShift = 16;
inline constexpr std::uint16_t kControl = 17;
inline constexpr std::uint16_t kAlt = 18;
inline constexpr std::uint16_t kLeftWin = 91;
inline constexpr std::uint16_t kRightWin = 92;
inline constexpr std::uint16_t kLeft = 37;
inline constexpr std::uint16_t kUp = 38;
inline constexpr std::uint16_t kRight = 39;
inline constexpr std::uint16_t kDown = 40;
}  // namespace vk

inline constexpr HotkeyCode kCtrlBit = 1u << 16;
inline constexpr HotkeyCode kShiftBit = 1u << 17;
inline constexpr HotkeyCode kAltBit = 1u << 18;
inline constexpr HotkeyCode kWinBit = 1u << 19;

// Whether a binding is held, given a test of one virtual key. Only the modifiers the
// code asks for are looked at, so an F7 binding is also down while Ctrl+F7 is held.
template <class KeyIsDown>
bool hotkey_down(HotkeyCode code, KeyIsDown&& key_is_down) {
    if (code == 0)
        return false;
    const auto key = static_cast<std::uint16_t>(code & 0xFFFFu);
    if (key != 0 && !key_is_down(key))
        return false;
    if ((code & kCtrlBit) && !key_is_down(vk::kControl))
        return false;
    if ((code & kShiftBit) && !key_is_down(vk::kShift))
        return false;
    if ((code & kAltBit) && !key_is_down(vk::kAlt))
        return false;
    if (code & kWinBit)
        return key_is_down(vk::kLeftWin) || key_is_down(vk::kRightWin);
    return true;
}

}  // namespace tarvex
