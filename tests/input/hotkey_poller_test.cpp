/*
 * Tests HotkeyPoller through a fixture that owns fakes for the system, event sink, window ops and
 * arcade, plus an Overlay that the poller shares with the test. Time moves only through tick, 4 ms
 * per call. The poller is built on first use, so a test can change the configuration or the
 * foreground window before anything is polled. press and release hold their keys for ten ticks, so
 * a foreground change made just before is probed while the keys are down. Sent events are recorded
 * with a window label, an event name and a payload; tests read them back with take, and call it to
 * discard what came before.
 */
#include "input/hotkey_poller.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <tuple>

#include "fakes/fake_arcade.h"
#include "fakes/fake_system.h"
#include "fakes/recording_host.h"
#include "overlay/hotkey_code.h"

namespace tarvex {
namespace {

using testing::FakeArcade;
using testing::FakeSystem;
using testing::RecordingEventSink;
using testing::RecordingWindowOps;
using testing::SentEvent;
using namespace std::chrono_literals;

// The two pids separate this program's windows, meaning the main and arcade windows, from the
// game's window.
constexpr std::uint32_t kOwnPid = 1000;
constexpr std::uint32_t kGamePid = 2000;
constexpr WindowHandle kGameWindow = 50;
constexpr WindowHandle kMainWindow = 60;
constexpr WindowHandle kArcadeWindow = 70;
constexpr ScreenRect kRect{0, 0, 800, 600};

constexpr std::uint16_t kF1 = 0x70;
constexpr std::uint16_t kF2 = 0x71;
constexpr std::uint16_t kF3 = 0x72;
constexpr std::uint16_t kF4 = 0x73;
constexpr std::uint16_t kF5 = 0x74;
constexpr std::uint16_t kF6 = 0x75;
constexpr std::uint16_t kF7 = 0x76;
constexpr std::uint16_t kF8 = 0x77;
constexpr std::uint16_t kF9 = 0x78;

// Each test gets a fresh fixture: the game window in front and every binding published to the
// overlay.
class PollerTest : public ::testing::Test {
  protected:
    PollerTest() {
        system.own_pid = kOwnPid;
        system.image_paths = {{kOwnPid, "/opt/tarvex/tarvex"}, {kGamePid, "C:\\Games\\Game.exe"}};
        system.windows[kMainWindow] = {kOwnPid, false, kRect, kRect};
        system.windows[kArcadeWindow] = {kOwnPid, false, kRect, kRect};
        // Makes the game window the foreground window and gives it the game's pid and rectangle.
        system.put_in_front(kGameWindow, kGamePid, kRect);
        Hotkeys& keys = config.hotkeys;
        keys.toggle = kF1;
        keys.move_mode = kF2;
        keys.fire = 0x01;  // left mouse button
        keys.aim = 0x02;
        keys.arcade = kF3;
        keys.next_position = kF4;
        // Two keys per list. A heads-up key sends hud-key and a switch key sends switch, each with
        // the binding's index, so kF6 sends 1.
        keys.hud = {kF5, kF6};
        keys.switches = {kF7, kF8};
        // Publishes the bindings. The poller picks up a published configuration only once
        // config_generation moves.
        replace_overlay_config(overlay, config);
    }

    // start stays at its default time point, so the first tick's clock reading is 4 ms after it.
    HotkeyPoller& poller() {
        if (!poller_)
            poller_.emplace(overlay, system, events, windows, arcade, start);
        return *poller_;
    }

    // Runs ticks of 4 ms; the foreground is probed every tenth one.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before each tick, so ten calls read 4, 8, up to 40 ms, and the last
            // of them reaches a probe.
            now += 4ms;
            poller().tick(now);
        }
    }

    // Presses and holds keys for one probe interval, so a foreground change made
    // before is seen.
    void press(std::initializer_list<std::uint16_t> vks) {
        system.hold(vks);
        tick(10);
    }
    void release(std::initializer_list<std::uint16_t> vks) {
        system.release(vks);
        tick(10);
    }
    void tap(std::initializer_list<std::uint16_t> vks) {
        // A tap takes 20 ticks: ten with the keys down and ten with them up.
        press(vks);
        release(vks);
    }

    void reconfigure() { replace_overlay_config(overlay, config); }

    std::vector<SentEvent> take() { return events.take(); }

    FakeSystem system;
    RecordingEventSink events;
    RecordingWindowOps windows;
    FakeArcade arcade;
    Overlay overlay;
    OverlayConfig config;
    PollClock::time_point start{};
    PollClock::time_point now{};

  private:
    std::optional<HotkeyPoller> poller_;
};

// Builds an expected event: window label, event name and JSON payload.
SentEvent ev(const char* label, const char* event, Json payload) {
    return SentEvent{label, event, std::move(payload)};
}

// The 200 ticks of holding send nothing, so only the press edge and the release edge produce
// events.
TEST_F(PollerTest, FireIsSentOnceAtThePressAndOnceAtTheRelease) {
    press({0x01});
    tick(200);
    release({0x01});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://fire", true),
                                              ev("overlay", "tarvex://fire", false)}));
}

// Without aim_toggle the release sends false. With it, each press flips the value and a release
// sends nothing.
TEST_F(PollerTest, AimFollowsTheKeyOrTogglesPerPress) {
    tap({0x02});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://aim", true),
                                              ev("overlay", "tarvex://aim", false)}));
    config.hotkeys.aim_toggle = true;
    reconfigure();
    tap({0x02});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://aim", true)}));
    tap({0x02});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://aim", false)}));
}

// The press starts while the main window is in front. It stays consumed after the game comes back,
// until a fresh press.
TEST_F(PollerTest, BindingsAreIgnoredWhileThisProgramIsInFrontAndThosePressesAreConsumed) {
    system.foreground = kMainWindow;
    press({kF5});
    system.foreground = kGameWindow;
    tick(20);  // still held, now over the game: nothing, the press was consumed
    release({kF5});
    EXPECT_TRUE(take().empty());
    tap({kF5});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("main", "tarvex://hud-key", 0)}));
    tap({kF6});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("main", "tarvex://hud-key", 1)}));
}

// Going over this program sends fire false before move-mode false, and aim sends nothing. Coming
// back, only move mode returns, because the held fire key was consumed.
TEST_F(PollerTest, MoveModeAndFireSwitchOffOverThisProgramButAimStays) {
    press({kF2, 0x01, 0x02});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://move-mode", true),
                                              ev("overlay", "tarvex://fire", true),
                                              ev("overlay", "tarvex://aim", true)}));
    system.foreground = kMainWindow;
    tick(20);
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://fire", false),
                                              ev("overlay", "tarvex://move-mode", false)}));
    system.foreground = kGameWindow;
    tick(20);  // move mode is a state: still held, so it comes back; fire was consumed
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://move-mode", true)}));
}

// Enabled starts false, as the toggle test's first tap sending true shows. A paused toggle leaves
// it false and sends only move-mode false.
TEST_F(PollerTest, PausedHotkeysSwitchOffMoveModeAndIgnoreTheToggle) {
    press({kF2});
    take();
    overlay.hotkeys_paused = true;
    tap({kF1});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://move-mode", false)}));
    EXPECT_FALSE(snapshot_overlay_config(overlay).enabled);
}

TEST_F(PollerTest, ToggleFlipsEnabledEvenOverThisProgram) {
    // Each toggle bumps the generation once: two taps give generation + 2.
    const std::uint64_t generation = overlay.config_generation.load();
    tap({kF1});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("main", "tarvex://enabled", true)}));
    system.foreground = kMainWindow;
    tap({kF1});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("main", "tarvex://enabled", false)}));
    EXPECT_EQ(overlay.config_generation.load(), generation + 2);
}

// The first tick builds the poller. The throwing with() breaks the configuration lock, and after
// that the toggle key still bumps the generation but sends nothing.
TEST_F(PollerTest, ToggleOnABrokenLockSendsNothingButBumpsTheGeneration) {
    tick();
    EXPECT_THROW(overlay.config.with([](OverlayConfig&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    const std::uint64_t generation = overlay.config_generation.load();
    system.hold({kF1});
    tick();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(overlay.config_generation.load(), generation + 1);
    // The next snapshot is the default, where nothing is bound.
    system.release_all();
    tick();
    tap({0x01, kF1});
    EXPECT_TRUE(take().empty());
}

// Changing the config without moving the generation leaves the poller's copy in use. The 2 is
// fire's press and release; after the bump, fire is unbound.
TEST_F(PollerTest, ConfigurationIsReadOnlyWhenTheGenerationMoves) {
    tick();
    overlay.config.with([](OverlayConfig& c) { c.hotkeys.fire = 0; });
    tap({0x01});
    EXPECT_EQ(take().size(), 2u);  // the copy still binds fire
    overlay.config_generation.fetch_add(1);
    tap({0x01});
    EXPECT_TRUE(take().empty());
}

// Worked numbers: 100 ticks of 4 ms read the keys 100 times and probe the foreground once per ten
// ticks, that is 10 times.
TEST_F(PollerTest, ForegroundIsProbedAtMostEvery40Ms) {
    tick(100);
    EXPECT_EQ(system.foreground_queries, 10);
    EXPECT_EQ(system.key_reads, 100);
}

// The nudge starts at x = 3990 and each step adds 1, so six steps end at 3996. Each payload is the
// whole offset, not a step. After 200 more ticks the test expects x to stop at 4000 rather than
// run past it.
TEST_F(PollerTest, HeldRightNudgesAtThePressThenRepeats) {
    store_nudge(overlay, 3990, 0);
    press({kF2});
    take();
    system.hold({vk::kRight});
    tick(125);  // 500 ms: steps at 0, 320, 356, 392, 428, 464, 500 ms of the hold
    std::vector<Json> nudges;
    for (const SentEvent& e : take()) {
        EXPECT_EQ(e.label, "main");
        EXPECT_EQ(e.event, "tarvex://nudge");
        nudges.push_back(e.payload);
    }
    ASSERT_EQ(nudges.size(), 6u);  // ticks of 4 ms from 4 to 500: press at 4 ms
    EXPECT_EQ(nudges[0], (Json{{"x", 3991}, {"y", 0}}));
    EXPECT_EQ(nudges[5], (Json{{"x", 3996}, {"y", 0}}));
    tick(200);
    EXPECT_EQ(read_nudge(overlay), (NudgeOffset{4000, 0}));
}

// Opposite arrows held together move nothing. Up alone from offset (0, 0) sends y = -1.
TEST_F(PollerTest, LeftAndRightTogetherCancel) {
    press({kF2});
    take();
    press({vk::kLeft, vk::kRight});
    EXPECT_TRUE(take().empty());
    press({vk::kUp});
    EXPECT_EQ(take(),
              (std::vector<SentEvent>{ev("main", "tarvex://nudge", Json{{"x", 0}, {"y", -1}})}));
}

// Right is already down when move mode starts, so it sends no nudge; only the move-mode event
// arrives.
TEST_F(PollerTest, ArrowsOutsideMoveModeDoNotNudgeAndAreNotStale) {
    press({vk::kRight});
    press({kF2});  // Right still held from before move mode: not a new press
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://move-mode", true)}));
}

// After the nudge lock is broken, a tapped arrow sends nothing.
TEST_F(PollerTest, BrokenNudgeLockMovesNothing) {
    press({kF2});
    take();
    EXPECT_THROW(overlay.nudge.with([](NudgeOffset&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    tap({vk::kRight});
    EXPECT_TRUE(take().empty());
}

// kF9 is bound as both a heads-up key and the second switch. Only switch 1 is sent, and no
// hud-key.
TEST_F(PollerTest, ASharedCodeFiresOnlyTheBindingEvaluatedFirst) {
    config.hotkeys.hud = {kF9};
    config.hotkeys.switches = {kF7, kF9};
    reconfigure();
    tap({kF9});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("main", "tarvex://switch", 1)}));
}

// All six keys go down before the same ticks, so their events come in one batch in this order.
// next-position carries a null payload.
TEST_F(PollerTest, EventsOfOneTickFollowTheFixedOrder) {
    press({kF4, kF5, kF2, 0x01, 0x02, kF7});
    EXPECT_EQ(take(), (std::vector<SentEvent>{
                          ev("main", "tarvex://next-position", nullptr),
                          ev("main", "tarvex://hud-key", 0),
                          ev("overlay", "tarvex://move-mode", true),
                          ev("overlay", "tarvex://fire", true),
                          ev("overlay", "tarvex://aim", true),
                          ev("main", "tarvex://switch", 0),
                      }));
}

// A modifier-only binding, given as a bit, is pressed by either key of its pair: kControl for
// kCtrlBit, the right Windows key for kWinBit.
TEST_F(PollerTest, ModifierOnlyBindingPressesWithEitherKeyOfThePair) {
    config.hotkeys.fire = kCtrlBit;
    config.hotkeys.aim = kWinBit;
    reconfigure();
    tap({vk::kControl});
    tap({vk::kRightWin});
    EXPECT_EQ(take(),
              (std::vector<SentEvent>{
                  ev("overlay", "tarvex://fire", true), ev("overlay", "tarvex://fire", false),
                  ev("overlay", "tarvex://aim", true), ev("overlay", "tarvex://aim", false)}));
}

// Opening passes the game window (50) to the arcade. Only a visible arcade is closed; hidden and
// unknown both open it again.
TEST_F(PollerTest, ArcadeKeyOpensOverTheGameAndClosesAVisibleArcade) {
    tap({kF3});
    EXPECT_EQ(arcade.calls, (std::vector<std::string>{"open 50"}));
    windows.visibilities["arcade"] = WindowVisibility::visible;
    tap({kF3});
    windows.visibilities["arcade"] = WindowVisibility::hidden;
    tap({kF3});
    windows.visibilities["arcade"] = WindowVisibility::unknown;
    tap({kF3});
    EXPECT_EQ(arcade.calls, (std::vector<std::string>{"open 50", "close", "open 50", "open 50"}));
}

// With the arcade window in front, toggle, heads-up and fire send nothing and aim keeps its
// earlier true. The arcade key still closes the arcade while hotkeys are paused.
TEST_F(PollerTest, FocusedArcadeOnlyListensToTheArcadeKeyEvenWhenPaused) {
    press({0x02});
    take();
    arcade.handle = kArcadeWindow;
    system.foreground = kArcadeWindow;
    overlay.hotkeys_paused = true;
    tick(10);
    tap({kF1, kF5, 0x01});
    EXPECT_TRUE(take().empty());  // aim keeps its value, fire and toggle do nothing
    tap({kF3});
    EXPECT_EQ(arcade.calls, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(snapshot_overlay_config(overlay).enabled);
}

// The thread sleeps until a key or the configuration changes only while a tick would
// send nothing: no code it evaluates is down and no value sent waits to be taken back.
// The steps build on each other.
TEST_F(PollerTest, RestsOnlyWhileATickWouldSendNothing) {
    // Changes the foreground and runs ten ticks, so a probe sees the change.
    const auto in_front = [&](WindowHandle window) {
        return [this, window] {
            system.foreground = window;
            tick(10);
        };
    };
    // Each row holds a name, an action and the at_rest value expected after that action. The
    // actions run in order on one poller, so each row starts from the state the previous one left.
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> steps = {
        {"before the first tick", [] {}, false},
        {"nothing held", [&] { tick(); }, true},
        {"a key no binding uses held", [&] { press({0x41}); }, true},
        {"fire held", [&] { press({0x01}); }, false},
        {"fire released", [&] { release({0x01}); }, true},
        {"the toggle key held", [&] { press({kF1}); }, false},
        {"the toggle key released", [&] { release({kF1}); }, true},
        {"an arrow held outside move mode", [&] { press({vk::kRight}); }, false},
        {"the arrow released", [&] { release({vk::kRight}); }, true},
        {"aim held over the game", [&] { press({0x02}); }, false},
        {"this program in front", in_front(kMainWindow), false},
        {"aim released there: it stays sent", [&] { release({0x02}); }, false},
        {"the game in front again takes it back", in_front(kGameWindow), true},
        {"a new configuration not yet read", [&] { reconfigure(); }, false},
        {"read", [&] { tick(); }, true},
        {"a heads-up key held", [&] { press({kF5}); }, false},
        {"its binding moved elsewhere while held",
         [&] {
             // F5 is still down but no longer bound, so nothing it could send is pending.
             config.hotkeys.hud = {kF9};
             reconfigure();
             tick();
         },
         true},
    };
    for (const auto& [name, step, at_rest] : steps) {
        step();
        // The row name is printed with a failure, so a failing step can be identified.
        EXPECT_EQ(poller().at_rest(), at_rest) << name;
    }

    // At rest a tick sends nothing, whatever comes to the front.
    take();
    // Toggle mode makes aim a state that stays sent after the key is released.
    config.hotkeys.aim_toggle = true;
    reconfigure();
    tap({0x02});
    EXPECT_EQ(take(), (std::vector<SentEvent>{ev("overlay", "tarvex://aim", true)}));
    EXPECT_TRUE(poller().at_rest());  // a toggled aim waits for the next press
    arcade.handle = kArcadeWindow;
    // With aim toggled on and the arcade window known, bringing each window to the front sends
    // nothing, as the final take confirms.
    for (const WindowHandle front : {kMainWindow, kArcadeWindow, kGameWindow}) {
        in_front(front)();
        EXPECT_TRUE(poller().at_rest());
    }
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace tarvex
