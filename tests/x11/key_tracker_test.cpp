#include "platform/x11/key_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::x11 {
namespace {

constexpr std::uint8_t kKey = 67;
constexpr std::uint8_t kUnmappedKey = 200;
constexpr std::uint8_t kButton = 1;

KeyTable table() {
    KeyTable keys;
    keys.keycodes.set(kKey);
    keys.button_mask = std::uint64_t{1} << kButton;
    return keys;
}

bool key_down(const RawKeys& keys) {
    return keys.keymap[kKey >> 3] & (1u << (kKey & 7));
}

bool button_down(const RawKeys& keys) {
    return keys.buttons & (std::uint64_t{1} << kButton);
}

xcb_input_raw_key_press_event_t raw(std::uint16_t type, std::uint32_t detail) {
    xcb_input_raw_key_press_event_t event{};
    event.event_type = type;
    event.detail = detail;
    return event;
}

// Events and reads written as a string: 'v' press, '^' release, '|' a read. However
// late the reads come, each press is read as down and each release as up, in turn, as
// a reader fast enough to see every event alone would read them.
TEST(KeyTracker, EveryPressAndReleaseIsReadInTurnHoweverLateTheReads) {
    struct Case {
        const char* events;
        std::vector<bool> reads;
    };
    const std::vector<Case> cases = {
        {"v|^|", {true, false}},
        {"v^|", {true}},                             // shorter than the time between reads
        {"v^||", {true, false}},                     // and then read as up
        {"v|^v|^||", {true, false, true, false}},    // up and down again before a read
        {"v|^v^|||", {true, false, true, false}},    // a whole press between two reads
        {"v|^v^v^|||", {true, false, true, false}},  // two: read as one
        {"v|^v||^|", {true, false, true, false}},
    };
    for (const Case& c : cases) {
        for (const bool button : {false, true}) {
            KeyTracker tracker;
            const KeyTable keys = table();
            std::vector<bool> reads;
            for (const char* at = c.events; *at; ++at) {
                if (*at == '|') {
                    const RawKeys seen = tracker.take();
                    reads.push_back(button ? button_down(seen) : key_down(seen));
                    continue;
                }
                const bool down = *at == 'v';
                const std::uint16_t type =
                    button ? (down ? XCB_INPUT_RAW_BUTTON_PRESS : XCB_INPUT_RAW_BUTTON_RELEASE)
                           : (down ? XCB_INPUT_RAW_KEY_PRESS : XCB_INPUT_RAW_KEY_RELEASE);
                EXPECT_TRUE(tracker.apply(keys, raw(type, button ? kButton : kKey)));
            }
            EXPECT_EQ(reads, c.reads) << c.events << (button ? " (button)" : " (key)");
        }
    }
}

TEST(KeyTracker, HeldBackPressesArePendingAndUnmappedCodesIgnored) {
    KeyTracker tracker;
    const KeyTable keys = table();
    EXPECT_FALSE(tracker.apply(keys, raw(XCB_INPUT_RAW_KEY_PRESS, kUnmappedKey)));
    EXPECT_FALSE(tracker.apply(keys, raw(XCB_INPUT_RAW_BUTTON_PRESS, 9)));
    EXPECT_EQ(tracker.take(), RawKeys{});

    tracker.apply(keys, raw(XCB_INPUT_RAW_KEY_PRESS, kKey));
    EXPECT_TRUE(key_down(tracker.take()));
    tracker.apply(keys, raw(XCB_INPUT_RAW_KEY_RELEASE, kKey));
    tracker.apply(keys, raw(XCB_INPUT_RAW_KEY_PRESS, kKey));
    tracker.apply(keys, raw(XCB_INPUT_RAW_KEY_RELEASE, kKey));
    EXPECT_FALSE(key_down(tracker.take()));
    EXPECT_TRUE(tracker.pending());
    EXPECT_TRUE(key_down(tracker.take()));
    EXPECT_FALSE(tracker.pending());

    // The server's answer replaces what is down, not a press still to be read.
    tracker.apply(keys, raw(XCB_INPUT_RAW_KEY_PRESS, kKey));
    tracker.resync(RawKeys{});
    EXPECT_TRUE(key_down(tracker.take()));
    EXPECT_FALSE(key_down(tracker.take()));
}

}  // namespace
}  // namespace tarvex::x11
