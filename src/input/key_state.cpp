/*
 * Keeps one memory per code to turn raw key states into press and release edges and into
 * auto-repeat steps for held keys.
 */
#include "input/key_state.h"

#include "overlay/hotkey_code.h"

namespace tarvex {

BindingOutcome binding_state(KeyState& state, HotkeyCode code, const KeyboardState& keys,
                             PollClock::time_point now) {
    if (code == 0)
        return {};
    const bool down = hotkey_down(code, [&](std::uint16_t vk) { return keys.is_down(vk); });
    // operator[] creates the entry on first use, so a code is remembered from its first
    // evaluation.
    KeyMemory& memory = state.keys[code];
    const bool before = memory.was_down;
    memory.was_down = down;
    if (down && !before) {
        memory.pressed_at = now;
        memory.last_repeat.reset();
        return {.down = true, .pressed = true};
    }
    if (down)
        return {.down = true};
    // released is true only on the first evaluation that finds the code up after it was down.
    return {.released = before};
}

bool binding_repeat(KeyState& state, HotkeyCode code, const KeyboardState& keys,
                    PollClock::time_point now) {
    const BindingOutcome outcome = binding_state(state, code, keys, now);
    if (outcome.pressed)
        return true;
    if (!outcome.down)
        return false;
    KeyMemory& memory = state.keys[code];
    // With 4 ms ticks and a press at 0 ms, the steps fall at 0, 320, 356 and 392 ms.
    if (now - memory.pressed_at.value_or(now) < kRepeatDelay)
        return false;
    if (memory.last_repeat && now - *memory.last_repeat < kRepeatInterval)
        return false;
    memory.last_repeat = now;
    return true;
}

}  // namespace tarvex
