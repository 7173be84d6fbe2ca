// How fast the hotkeys act, in the real program over a stand-in game: from a key or
// button pressed through XTest to its event at the page ("tarvex://enabled" at the main
// page for the toggle key, "tarvex://fire" at the overlay for the left button), with
// presses of a normal length and presses shorter than the old 4 ms sampling period;
// and from the toggle key to the overlay window hidden or shown again, and to the
// screen showing it. Run on a private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/hotkey_bench [presses]
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Default bindings: F7 (keycode 73 in the evdev keymap) toggles, the left button fires.
constexpr std::uint8_t kToggleKeycode = 73;
constexpr std::uint8_t kFireButton = 1;

double wall_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double since_ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Presses keys and buttons as a user would, through XTest on its own connection, and
// watches the overlay window being mapped and unmapped.
class Hands {
  public:
    Hands() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_))
            ProgramOverGame::fail("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Hands() { xcb_disconnect(c_); }
    Hands(const Hands&) = delete;
    Hands& operator=(const Hands&) = delete;

    // Holds a key or button for `hold`; returns the wall-clock time of the press (ms).
    double press(std::uint8_t type, std::uint8_t detail, std::chrono::microseconds hold) {
        const double at = wall_ms();
        fake(type, detail);
        std::this_thread::sleep_for(hold);
        release(type, detail);
        return at;
    }
    void fake(std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync_with_server();
    }
    void release(std::uint8_t press_type, std::uint8_t detail) {
        fake(static_cast<std::uint8_t>(press_type + 1), detail);
    }

    void watch_mapping(xcb_window_t window) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }

    // Forgets the mapping changes seen so far.
    void forget_mapping() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_))
            std::free(event);
    }

    // Whether the window is mapped and so on the screen (its ancestors are too).
    bool viewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    }

    // Waits until the watched window is mapped or unmapped, as wanted; false when that
    // did not happen in time.
    bool wait_mapping(bool mapped, std::chrono::milliseconds limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const std::uint8_t type = event->response_type & 0x7f;
                std::free(event);
                if (type == (mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY))
                    return true;
            }
            pollfd ready{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&ready, 1, 5);
        }
        return false;
    }

  private:
    void sync_with_server() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

struct Presses {
    int sent = 0;
    int events = 0;
    int seen = 0;
    std::vector<double> latencies;
};

// Presses one binding `count` times at a person's irregular pace and matches each
// press with the page's recorded events: in order when there is one per press, and
// otherwise with the first that came after it and before the next press.
// Every value of the event counts, or only `true` (a press, not its release).
Presses measure(ProgramOverGame& desktop, Hands& hands, const std::string& window,
                const std::string& event, bool record_false, std::uint8_t type, std::uint8_t detail,
                std::chrono::microseconds hold, int count) {
    desktop.automation->eval(window,
                             "window.__benchStop?.(); window.__benchSeen = []; "
                             "window.__benchStop = await window.__TARVEX__.listen(" +
                                 Json(event).dump() + ", (value) => { if (" +
                                 (record_false ? "true" : "value === true") +
                                 ") "
                                 "window.__benchSeen.push(performance.timeOrigin + "
                                 "performance.now()); }); return true;");
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause_ms(40, 90);
    std::vector<double> pressed;
    for (int i = 0; i < count; ++i) {
        pressed.push_back(hands.press(type, detail, hold));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    }
    std::this_thread::sleep_for(2s);
    const Json seen = desktop.automation->eval(window, "return window.__benchSeen");
    Presses result;
    result.sent = count;
    result.events = static_cast<int>(seen.size());
    if (seen.size() == pressed.size()) {
        // One event per press: they pair in order, however late one came.
        for (std::size_t i = 0; i < pressed.size(); ++i)
            result.latencies.push_back(std::max(0.0, seen[i].get<double>() - pressed[i]));
        result.seen = count;
        return result;
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < pressed.size(); ++i) {
        const double until = i + 1 < pressed.size() ? pressed[i + 1] : pressed[i] + 1e6;
        // Page clocks are coarse (whole milliseconds): allow one before the press.
        while (next < seen.size() && seen[next].get<double>() < pressed[i] - 1)
            ++next;
        if (next < seen.size() && seen[next].get<double>() < until) {
            result.latencies.push_back(std::max(0.0, seen[next].get<double>() - pressed[i]));
            ++result.seen;
            ++next;
        }
    }
    return result;
}

void print(const char* what, const Presses& presses) {
    std::printf(
        "%s: %d presses, %d events, %d missed\n  latency median %.1f ms, p99 %.1f ms, max %.1f ms "
        "(target: p99 under 8 ms, none missed)\n",
        what, presses.sent, presses.events, presses.sent - presses.seen,
        percentile(presses.latencies, 0.5), percentile(presses.latencies, 0.99),
        percentile(presses.latencies, 1.0));
}

void toggle_to_pixels(ProgramOverGame& desktop, Hands& hands, int count) {
    const std::uint32_t overlay = desktop.overlay_window();
    hands.watch_mapping(overlay);
    CentreReader screen;
    std::vector<double> to_window;
    std::vector<double> to_pixels;
    int missed = 0;
    for (int i = 0; i < count; ++i) {
        // From the window's state, not from the count of presses: one press missed
        // earlier must not turn every later run around.
        const bool hiding = hands.viewable(overlay);
        hands.forget_mapping();
        const Clock::time_point start = Clock::now();
        hands.fake(XCB_KEY_PRESS, kToggleKeycode);
        const bool window_changed = hands.wait_mapping(!hiding, 2s);
        const double window_ms = since_ms(start);
        bool pixels_changed = false;
        while (window_changed && !pixels_changed && since_ms(start) < 2000) {
            const auto [green, ignored] = screen.count(kGreen, kGreen);
            pixels_changed = (green == 0) == hiding;
        }
        const double pixels_ms = since_ms(start);
        hands.release(XCB_KEY_PRESS, kToggleKeycode);
        if (window_changed && pixels_changed) {
            to_window.push_back(window_ms);
            to_pixels.push_back(pixels_ms);
        } else {
            ++missed;
        }
        std::this_thread::sleep_for(300ms);
    }
    std::printf("toggle presses that changed nothing within 2 s: %d of %d\n", missed, count);
    report("toggle key to the overlay window hidden or shown again", to_window,
           " (target: p99 under 20 ms)");
    report("toggle key to the screen without or with the crosshair again", to_pixels, "");
}

void run(int count) {
    ProgramOverGame desktop({"--minimized"});
    CentreReader screen;
    if (!screen.wait_for(kGreen, kRed, 30s))
        ProgramOverGame::fail("the crosshair does not show over the game");
    desktop.automation->settle();
    Hands hands;

    print("toggle key to \"tarvex://enabled\" at the main page, 30 ms presses",
          measure(desktop, hands, "main", "tarvex://enabled", true, XCB_KEY_PRESS, kToggleKeycode,
                  30ms, count));
    print("toggle key, 2 ms presses", measure(desktop, hands, "main", "tarvex://enabled", true,
                                              XCB_KEY_PRESS, kToggleKeycode, 2ms, count));
    print("left button to \"tarvex://fire\" at the overlay page, 30 ms presses",
          measure(desktop, hands, "overlay", "tarvex://fire", false, XCB_BUTTON_PRESS, kFireButton,
                  30ms, count));
    print("left button, 2 ms presses", measure(desktop, hands, "overlay", "tarvex://fire", false,
                                               XCB_BUTTON_PRESS, kFireButton, 2ms, count));
    desktop.automation->settle();
    toggle_to_pixels(desktop, hands, 50);
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    try {
        tarvex::e2e::run(argc > 1 ? std::atoi(argv[1]) : 200);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hotkey_bench: %s\n", error.what());
        return 1;
    }
}
