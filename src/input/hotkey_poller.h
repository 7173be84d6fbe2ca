#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "arcade/arcade_control.h"
#include "input/key_state.h"
#include "overlay/overlay_state.h"
#include "platform/host.h"
#include "platform/system.h"

namespace tarvex {

// Turns the global bindings into actions by reading every key's state each tick: no
// hook and no registered hotkey, so bindings work while a game holds the keyboard.
class HotkeyPoller {
  public:
    static constexpr std::chrono::milliseconds kPeriod{4};
    static constexpr std::chrono::milliseconds kProbeInterval{40};

    // Reads this process's id once (the configuration is read on the first tick):
    // construct on the poller's thread.
    HotkeyPoller(Overlay& overlay, System& system, EventSink& events, WindowOps& windows,
                 ArcadeControl& arcade, PollClock::time_point start);

    // One pass; `now` is the caller's clock so timing rules can be tested without
    // sleeping.
    void tick(PollClock::time_point now);

    // Whether the next tick can wait for a change of the keys or of the configuration:
    // no code it evaluates is down, and no value sent to the overlay waits to be taken
    // back. A tick in this state sends nothing, whatever is in front.
    bool at_rest() const;

  private:
    void take_snapshot_if_changed();
    void nudge_in_move_mode(PollClock::time_point now);
    void toggle_arcade(WindowHandle foreground);

    Overlay& overlay_;
    System& system_;
    EventSink& events_;
    WindowOps& windows_;
    ArcadeControl& arcade_;

    std::uint32_t own_pid_;
    OverlayConfig config_;
    std::optional<std::uint64_t> seen_generation_;
    PollClock::time_point last_probe_;
    std::uint32_t foreground_pid_ = 0;
    WindowHandle foreground_window_ = 0;
    bool fire_sent_ = false;
    bool move_mode_sent_ = false;
    bool aim_sent_ = false;

    KeyState state_;
    KeyboardState keys_;
    // Which switch and heads-up codes went down this tick; sized with the configuration
    // so the steady state allocates nothing.
    std::vector<bool> switch_pressed_;
    std::vector<bool> hud_pressed_;
};

// The thread body, for the life of the process: ticks every period while the poller is
// not at rest, and otherwise as soon as a key or the configuration changes; where the
// system cannot report key changes, every period.
[[noreturn]] void run_hotkey_poller(Overlay& overlay, System& system, EventSink& events,
                                    WindowOps& windows, ArcadeControl& arcade);

// Starts the poller on the detached thread "hotkeys". Everything passed must live as
// long as the process. Returns false when the thread cannot start.
bool start_hotkey_poller(Overlay& overlay, System& system, EventSink& events, WindowOps& windows,
                         ArcadeControl& arcade);

}  // namespace tarvex
