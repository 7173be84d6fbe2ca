/*
 * Tests hotkey_down, which decides whether a packed hotkey code is held by asking a
 * caller-supplied key-state predicate, and the bounds check in KeyboardState. down_with turns a
 * fixed set of held codes into that predicate.
 */
#include "overlay/hotkey_code.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

namespace tarvex {
namespace {

bool down_with(HotkeyCode code, std::initializer_list<std::uint16_t> keys) {
    const std::set<std::uint16_t> held(keys);
    return hotkey_down(code, [&](std::uint16_t vk) { return held.contains(vk); });
}

TEST(HotkeyDown, FollowsTheBindingRules) {
    const HotkeyCode f7 = 0x76;
    struct Case {
        HotkeyCode code;
        std::initializer_list<std::uint16_t> held;
        bool down;
    };
    // Code 0 is never down. A code is down when its key and every key for a set modifier bit are
    // held. For kWinBit, either 91 or 92 is enough.
    const Case cases[] = {
        {0, {}, false},
        {0, {17, 16, 18, 91}, false},
        {f7, {}, false},
        {f7, {f7}, true},
        {f7, {f7, 17}, true},  // extra modifiers are not looked at
        {f7 | kCtrlBit, {f7}, false},
        {f7 | kCtrlBit, {f7, 17}, true},
        {f7 | kCtrlBit, {f7, 17, 16}, true},
        {f7 | kCtrlBit | kShiftBit | kAltBit, {f7, 17, 16}, false},
        {f7 | kCtrlBit | kShiftBit | kAltBit, {f7, 17, 16, 18}, true},
        {kCtrlBit, {17}, true},  // modifiers alone
        {kCtrlBit, {}, false},
        {kWinBit, {91}, true},
        {kWinBit, {92}, true},
        {kWinBit, {}, false},
        {f7 | kWinBit, {f7, 92}, true},
        {0x04, {0x04}, true},            // middle mouse button
        {f7 | 0xFFF00000u, {f7}, true},  // bits 20-31 are ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(down_with(c.code, c.held), c.down) << std::hex << c.code;
    }
}

TEST(HotkeyDown, StopsAtTheFirstKeyThatIsUp) {
    int queries = 0;
    // The predicate reports every key up, so a single query shows the check returns at the first
    // key that is not held.
    hotkey_down(0x76 | kCtrlBit | kShiftBit, [&](std::uint16_t) {
        ++queries;
        return false;
    });
    EXPECT_EQ(queries, 1);
}

TEST(KeyboardState, CodesBeyondTheTableAreNeverDown) {
    KeyboardState state;
    state.down.set(0x41);
    EXPECT_TRUE(state.is_down(0x41));
    EXPECT_FALSE(state.is_down(0x42));
    // A code past the end of the down table reads as up instead of indexing out of range.
    EXPECT_FALSE(state.is_down(0x1FF));
}

}  // namespace
}  // namespace tarvex
