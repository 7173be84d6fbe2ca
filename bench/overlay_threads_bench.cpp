// The watcher and the poller on the real X11 system with a host that does nothing,
// for measuring their CPU share from outside (bench/cpu-share). Runs until killed.
//   overlay_threads_bench [both|watcher|poller|sleep]
// "sleep" only wakes every 4 ms and does nothing: the floor the machine's timers set.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_config.h"
#include "input/hotkey_poller.h"
#include "overlay/watcher.h"
#include "platform/x11/x11_system.h"

namespace {

using namespace tarvex;

class NullEvents : public EventSink {
  public:
    void emit_to(std::string_view, std::string_view, const Json&) override {}
    void emit_all(std::string_view, const Json&) override {}
};

class NullWindows : public WindowOps {
  public:
    void place_topmost(WindowHandle, std::int32_t, std::int32_t) override {}
    void show_no_activate(WindowHandle) override {}
    void hide(WindowHandle) override {}
    void set_capture_excluded(WindowHandle, bool) override {}
    void set_cut_to_drawing(WindowHandle, bool) override {}
    WindowVisibility visibility(std::string_view) override { return WindowVisibility::absent; }
};

class NullArcade : public ArcadeControl {
  public:
    void open_arcade_window(WindowHandle) override {}
    void close_arcade_window() override {}
    WindowHandle arcade_window_handle() override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "both";
    // A 512 x 512 window standing in for the overlay, so the watcher does its full tick.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 512, 512, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_flush(c);

    static Overlay overlay;
    static x11::X11System system;
    static NullEvents events;
    static NullWindows windows;
    static NullArcade arcade;
    replace_overlay_config(overlay, bench::twenty_bindings());
    overlay.overlay_window = window;
    const bool watcher = what == "both" || what == "watcher";
    const bool poller = what == "both" || what == "poller";
    if (what == "sleep") {
        for (;;)
            std::this_thread::sleep_for(HotkeyPoller::kPeriod);
    }
    if ((watcher && !start_overlay_watcher(overlay, system, windows, events)) ||
        (poller && !start_hotkey_poller(overlay, system, events, windows, arcade))) {
        std::fprintf(stderr, "cannot start the threads\n");
        return 1;
    }
    std::printf("running\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
