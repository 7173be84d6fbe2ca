/*
 * Checks how the key-state helpers turn a series of keyboard snapshots into binding events.
 * binding_state reports down, pressed and released edges for one hotkey code. binding_repeat
 * reports when a held key steps. Both keep their memory in a KeyState that each test creates fresh
 * and passes to every call, so calls within a test build on each other in order.
 */
#include "input/key_state.h"

#include <gtest/gtest.h>

#include "overlay/hotkey_code.h"

namespace tarvex {
namespace {

using namespace std::chrono_literals;

// Builds a snapshot with exactly the given codes set in the down bitset; an empty list means no
// key is held.
KeyboardState holding(std::initializer_list<std::uint16_t> vks) {
    KeyboardState keys;
    for (const std::uint16_t vk : vks)
        keys.down.set(vk);
    return keys;
}

TEST(BindingState, ReportsPressHeldReleaseAndNone) {
    KeyState state;
    // One fixed time for every call: only the press and release edges matter in this test.
    const PollClock::time_point t{};
    const HotkeyCode f7 = 0x76;
    auto eval = [&](const KeyboardState& keys) { return binding_state(state, f7, keys, t); };
    auto flags = [](BindingOutcome o) { return std::tuple(o.down, o.pressed, o.released); };
    EXPECT_EQ(flags(eval(holding({}))), std::tuple(false, false, false));
    EXPECT_EQ(flags(eval(holding({0x76}))), std::tuple(true, true, false));
    // Another key held alongside F7 leaves the F7 binding down without a second press.
    EXPECT_EQ(flags(eval(holding({0x76, 17}))), std::tuple(true, false, false));
    EXPECT_EQ(flags(eval(holding({}))), std::tuple(false, false, true));
    EXPECT_EQ(flags(eval(holding({}))), std::tuple(false, false, false));
}

TEST(BindingState, CodeZeroIsNeverDownAndLeavesNoMemory) {
    KeyState state;
    const BindingOutcome outcome = binding_state(state, 0, holding({17, 16, 18}), {});
    EXPECT_FALSE(outcome.down || outcome.pressed || outcome.released);
    // A zero code must not add an entry to the state's memory.
    EXPECT_TRUE(state.keys.empty());
}

TEST(BindingState, ModifierCombinationsAreSeparateBindings) {
    KeyState state;
    const HotkeyCode f7 = 0x76;
    const KeyboardState ctrl_f7 = holding({0x76, 17});
    // The same held keys satisfy both the Ctrl+F7 binding and the plain F7 binding, and each
    // reports its own first press.
    EXPECT_TRUE(binding_state(state, f7 | kCtrlBit, ctrl_f7, {}).pressed);
    EXPECT_TRUE(binding_state(state, f7, ctrl_f7, {}).pressed);
    EXPECT_TRUE(binding_state(state, kCtrlBit, holding({17}), {}).pressed);  // Ctrl alone
}

TEST(BindingRepeat, StepsAtThePressAfter320MsAndThenEvery35Ms) {
    KeyState state;
    const KeyboardState right = holding({vk::kRight});
    const PollClock::time_point t0{};
    std::vector<int> steps;
    // Polling runs every 4 ms, so a 35 ms interval lands on the next poll. For example, 320+35=355
    // fires at 356, and 356+35=391 fires at 392; each step counts from the poll it fired on.
    for (int ms = 0; ms <= 500; ms += 4) {
        if (binding_repeat(state, vk::kRight, right, t0 + std::chrono::milliseconds(ms))) {
            steps.push_back(ms);
        }
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 320, 356, 392, 428, 464, 500}));

    // Released and pressed again: the delay starts over.
    binding_repeat(state, vk::kRight, holding({}), t0 + 504ms);
    EXPECT_TRUE(binding_repeat(state, vk::kRight, right, t0 + 508ms));
    EXPECT_FALSE(binding_repeat(state, vk::kRight, right, t0 + 600ms));
    EXPECT_TRUE(binding_repeat(state, vk::kRight, right, t0 + 828ms));
}

}  // namespace
}  // namespace tarvex
