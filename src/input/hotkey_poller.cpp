/*
 * Polls the keyboard on its own thread and turns the configured bindings into events for the main
 * and overlay windows, and into opening or closing the arcade window. run_hotkey_poller owns one
 * HotkeyPoller and alternates waiting with tick. Each tick takes a new configuration snapshot when
 * the generation has moved, probes the foreground window at most every kProbeInterval, reads all
 * keys once and evaluates every binding through binding_state. It then acts according to what is
 * in front. The last fire, move-mode and aim values sent are kept so that each change is sent once
 * and pending ones can be taken back, and at_rest reads that same state to decide whether the
 * thread may block.
 */
#include "input/hotkey_poller.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "common/threads.h"
#include "overlay/foreground.h"
#include "overlay/hotkey_code.h"

namespace tarvex {

HotkeyPoller::HotkeyPoller(Overlay& overlay, System& system, EventSink& events, WindowOps& windows,
                           ArcadeControl& arcade, PollClock::time_point start)
    : overlay_(overlay),
      system_(system),
      events_(events),
      windows_(windows),
      arcade_(arcade),
      own_pid_(system.current_process_id()),
      last_probe_(start - std::chrono::seconds(1)) {}

void HotkeyPoller::take_snapshot_if_changed() {
    const std::uint64_t generation = overlay_.config_generation.load();
    // seen_generation_ starts empty, so the first tick always takes a snapshot, whatever the
    // generation is.
    if (seen_generation_ == generation)
        return;
    config_ = snapshot_overlay_config(overlay_);
    seen_generation_ = generation;
    // Resized with each snapshot so the loops below index within the current binding lists; the
    // values are overwritten on every tick.
    switch_pressed_.assign(config_.hotkeys.switches.size(), false);
    hud_pressed_.assign(config_.hotkeys.hud.size(), false);
}

void HotkeyPoller::tick(PollClock::time_point now) {
    take_snapshot_if_changed();

    // Between probes the last foreground pid and window are reused; with the 4 ms period, about
    // ten ticks share one probe.
    if (now - last_probe_ >= kProbeInterval) {
        const ForegroundInfo fg = probe_foreground_window(system_);
        foreground_pid_ = fg.pid;
        foreground_window_ = fg.hwnd;
        last_probe_ = now;
    }
    const bool own_in_front = foreground_pid_ == own_pid_;
    // Requiring a nonzero handle keeps an absent foreground window from matching a zero arcade
    // handle.
    const bool arcade_focused = own_in_front && foreground_window_ != 0 &&
                                foreground_window_ == arcade_.arcade_window_handle();

    // Every binding is evaluated on every tick, acted upon or not, so that a press made
    // while bindings are ignored is consumed then and never fires later.
    system_.read_keys(keys_);
    const Hotkeys& hotkeys = config_.hotkeys;
    const BindingOutcome toggle = binding_state(state_, hotkeys.toggle, keys_, now);
    const BindingOutcome move_mode = binding_state(state_, hotkeys.move_mode, keys_, now);
    const BindingOutcome fire = binding_state(state_, hotkeys.fire, keys_, now);
    const BindingOutcome aim = binding_state(state_, hotkeys.aim, keys_, now);
    const BindingOutcome arcade = binding_state(state_, hotkeys.arcade, keys_, now);
    const BindingOutcome next_position = binding_state(state_, hotkeys.next_position, keys_, now);
    // These run before any early return below, so a switch or heads-up press made while it cannot
    // act is consumed on this tick.
    for (std::size_t i = 0; i < hotkeys.switches.size(); ++i) {
        switch_pressed_[i] = binding_state(state_, hotkeys.switches[i], keys_, now).pressed;
    }
    for (std::size_t i = 0; i < hotkeys.hud.size(); ++i) {
        hud_pressed_[i] = binding_state(state_, hotkeys.hud[i], keys_, now).pressed;
    }

    // While the arcade window has focus, only the arcade binding acts, and it only closes the
    // window.
    if (arcade_focused) {
        if (arcade.pressed)
            arcade_.close_arcade_window();
        return;
    }

    const bool paused = overlay_.hotkeys_paused.load();
    // The toggle works even with this program in front; an event is sent only when
    // toggle_overlay_enabled returns a value.
    if (toggle.pressed && !paused) {
        if (const std::optional<bool> enabled = toggle_overlay_enabled(overlay_)) {
            events_.emit_to("main", "tarvex://enabled", Json(*enabled));
        }
    }

    // With this program in front or hotkeys paused, fire and move mode are taken back with false
    // if true was sent, so the overlay does not stay firing or in move mode; aim is left as it is.
    if (own_in_front || paused) {
        if (fire_sent_)
            events_.emit_to("overlay", "tarvex://fire", Json(false));
        if (move_mode_sent_)
            events_.emit_to("overlay", "tarvex://move-mode", Json(false));
        fire_sent_ = false;
        move_mode_sent_ = false;
        return;
    }

    if (next_position.pressed)
        events_.emit_to("main", "tarvex://next-position", Json(nullptr));
    for (std::size_t i = 0; i < hud_pressed_.size(); ++i) {
        if (hud_pressed_[i])
            events_.emit_to("main", "tarvex://hud-key", Json(i));
    }

    // Sent only when it differs from the last value sent: holding the key sends true once, and
    // releasing it sends false once.
    if (move_mode.down != move_mode_sent_) {
        events_.emit_to("overlay", "tarvex://move-mode", Json(move_mode.down));
        move_mode_sent_ = move_mode.down;
    }
    if (move_mode.down) {
        nudge_in_move_mode(now);
    } else {
        // The arrows are still evaluated outside move mode, so their memory follows the keys and a
        // press made outside move mode cannot count as a fresh press later.
        for (const std::uint16_t arrow : {vk::kLeft, vk::kRight, vk::kUp, vk::kDown}) {
            binding_state(state_, arrow, keys_, now);
        }
    }

    // Fire follows binding_state's edges: true at the press and false at the release.
    if (fire.pressed || fire.released) {
        events_.emit_to("overlay", "tarvex://fire", Json(fire.down));
        fire_sent_ = fire.down;
    }

    std::optional<bool> aim_value;
    // With aim_toggle, each press flips the last value sent (press gives true, the next press
    // gives false); otherwise aim is true exactly while the key is held.
    if (hotkeys.aim_toggle) {
        if (aim.pressed)
            aim_value = !aim_sent_;
    } else {
        aim_value = aim.down;
    }
    // In toggle mode aim_value stays empty on ticks without a press, so nothing is sent.
    if (aim_value && *aim_value != aim_sent_) {
        events_.emit_to("overlay", "tarvex://aim", Json(*aim_value));
        aim_sent_ = *aim_value;
    }

    for (std::size_t i = 0; i < switch_pressed_.size(); ++i) {
        if (switch_pressed_[i])
            events_.emit_to("main", "tarvex://switch", Json(i));
    }

    // Uses the foreground window from the last probe, which can be up to kProbeInterval old.
    if (arcade.pressed)
        toggle_arcade(foreground_window_);
}

bool HotkeyPoller::at_rest() const {
    // A moved generation means the next tick must take a new snapshot, so the thread must not
    // block.
    if (seen_generation_ != overlay_.config_generation.load())
        return false;
    // Fire and move mode are taken back when their key goes up or this program comes
    // to the front; aim only follows its key when it does not toggle.
    if (fire_sent_ || move_mode_sent_ || (aim_sent_ && !config_.hotkeys.aim_toggle))
        return false;
    // Only the codes evaluated now count: the memory of a code no longer bound keeps
    // whatever it last saw.
    const auto down = [this](HotkeyCode code) {
        const auto found = state_.keys.find(code);
        return code != 0 && found != state_.keys.end() && found->second.was_down;
    };
    const Hotkeys& hotkeys = config_.hotkeys;
    // The arrows count as well, because every tick evaluates them, in move mode or out of it.
    for (const HotkeyCode code :
         {hotkeys.toggle, hotkeys.move_mode, hotkeys.fire, hotkeys.aim, hotkeys.arcade,
          hotkeys.next_position, HotkeyCode{vk::kLeft}, HotkeyCode{vk::kRight}, HotkeyCode{vk::kUp},
          HotkeyCode{vk::kDown}}) {
        if (down(code))
            return false;
    }
    return std::none_of(hotkeys.switches.begin(), hotkeys.switches.end(), down) &&
           std::none_of(hotkeys.hud.begin(), hotkeys.hud.end(), down);
}

void HotkeyPoller::nudge_in_move_mode(PollClock::time_point now) {
    // Opposite arrows cancel: left and right stepping on the same tick give dx 0, right alone
    // gives dx 1, and up alone gives dy -1.
    const int left = binding_repeat(state_, vk::kLeft, keys_, now) ? 1 : 0;
    const int right = binding_repeat(state_, vk::kRight, keys_, now) ? 1 : 0;
    const int up = binding_repeat(state_, vk::kUp, keys_, now) ? 1 : 0;
    const int down = binding_repeat(state_, vk::kDown, keys_, now) ? 1 : 0;
    const int dx = right - left;
    const int dy = down - up;
    if (dx == 0 && dy == 0)
        return;
    // A nudge event is sent only when move_nudge returns an offset.
    if (const std::optional<NudgeOffset> moved = move_nudge(overlay_, dx, dy)) {
        events_.emit_to("main", "tarvex://nudge", to_json(*moved));
    }
}

void HotkeyPoller::toggle_arcade(WindowHandle foreground) {
    // Only the visible state closes the arcade window; any other visibility opens it next to the
    // given foreground window.
    if (windows_.visibility("arcade") == WindowVisibility::visible) {
        arcade_.close_arcade_window();
    } else {
        arcade_.open_arcade_window(foreground);
    }
}

void run_hotkey_poller(Overlay& overlay, System& system, EventSink& events, WindowOps& windows,
                       ArcadeControl& arcade) {
    const std::unique_ptr<ChangeWaiter> keys = system.watch(SystemChange::keys);
    const ChangeNotifier::Subscription subscription =
        overlay.changes.subscribe([&waiter = *keys] { waiter.wake(); });
    HotkeyPoller poller(overlay, system, events, windows, arcade, PollClock::now());
    for (;;) {
        if (poller.at_rest() && keys->reporting()) {
            keys->wait(std::nullopt);
        } else {
            std::this_thread::sleep_for(HotkeyPoller::kPeriod);
        }
        // Ticks after a wake or a sleep alike; a wake with nothing changed just makes a tick that
        // sends nothing.
        poller.tick(PollClock::now());
    }
}

bool start_hotkey_poller(Overlay& overlay, System& system, EventSink& events, WindowOps& windows,
                         ArcadeControl& arcade) {
    return spawn_detached_thread("hotkeys", 0, [&overlay, &system, &events, &windows, &arcade] {
        run_hotkey_poller(overlay, system, events, windows, arcade);
    });
}

}  // namespace tarvex
