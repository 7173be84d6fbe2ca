#pragma once

#include <chrono>
#include <optional>
#include <unordered_map>

#include "overlay/overlay_config.h"
#include "platform/system.h"

namespace tarvex {

using PollClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kRepeatDelay{320};
inline constexpr std::chrono::milliseconds kRepeatInterval{35};

// The poller's memory of one binding, keyed by the whole code, so two bindings with
// the same code share one entry. One entry per code, rather than three maps, keeps a
// steady-state evaluation to one lookup and no allocation.
struct KeyMemory {
    bool was_down = false;
    std::optional<PollClock::time_point> pressed_at;
    std::optional<PollClock::time_point> last_repeat;  // dropped at each new press
};

struct KeyState {
    std::unordered_map<HotkeyCode, KeyMemory> keys;
};

struct BindingOutcome {
    bool down = false;
    bool pressed = false;   // went down at this evaluation
    bool released = false;  // went up at this evaluation
};

// Evaluates one binding against the keys read for this tick and updates the memory.
// Code 0 is never down and leaves the memory untouched.
BindingOutcome binding_state(KeyState& state, HotkeyCode code, const KeyboardState& keys,
                             PollClock::time_point now);

// Whether this evaluation is a step of a held key: the press, then the first tick at
// least 320 ms later, then every first tick at least 35 ms after the previous step.
bool binding_repeat(KeyState& state, HotkeyCode code, const KeyboardState& keys,
                    PollClock::time_point now);

}  // namespace tarvex
