#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex {

// A native top-level window: an X window id here, an HWND on Windows. 0 is none.
using WindowHandle = std::uintptr_t;

// A rectangle in physical screen pixels; right and bottom are exclusive.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const ScreenRect&) const = default;
};

// One monitor as the system reports it (the whole monitor, not the work area).
struct MonitorInfo {
    ScreenRect rect;
    bool primary = false;
};

// A top-level window in stacking order, with what the running-apps walk filters on.
struct TopLevelWindow {
    WindowHandle window = 0;
    std::uint32_t pid = 0;
    bool visible = false;
    bool owned = false;  // a dialog or other transient window of another window
    std::string title;
};

// Down state of every Windows virtual-key code (mouse buttons 1, 2, 4, 5, 6 included),
// read in one go. Codes the system cannot map are never down.
struct KeyboardState {
    std::bitset<256> down;

    bool is_down(std::uint16_t vk) const { return vk < down.size() && down.test(vk); }
};

// The kind of desktop session the program runs in. On a Wayland session this program
// is an X11 client of XWayland: it sees XWayland's windows only, and a native Wayland
// window in front reads as no window at all.
enum class DesktopSession { x11, wayland };

// What a background thread can sleep until.
enum class SystemChange {
    // A key or mouse button went down or up, wherever the focus is.
    keys,
    // The active window or the list of windows changed, or the active window moved,
    // was resized, minimised or restored; the monitors changed; the pointer's image
    // changed.
    desktop,
};

// Lets one thread sleep until the system changes. Made by System::watch on the
// thread that waits, and used there only, except for wake().
class ChangeWaiter {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~ChangeWaiter() = default;
    // Whether changes are reported now. When they are not (the system cannot report
    // them, or cannot be reached for the moment), the caller has to poll.
    virtual bool reporting() = 0;
    // Blocks until a change of the watched kind, a wake(), or the deadline (nothing:
    // no limit); returns at once when one of them happened since the last wait. False
    // when only the deadline ended it: nothing changed meanwhile.
    virtual bool wait(std::optional<Clock::time_point> deadline) = 0;
    // Any thread: ends the current wait, or else the next one at once.
    virtual void wake() = 0;
};

// The operating-system queries the overlay engine needs. Primitive and stateless;
// every failure is a value (nullopt, 0, false, an empty list), never an exception.
// Each method may be called from any thread; implementations keep per-thread
// connections where the platform needs them.
class System {
  public:
    virtual ~System() = default;

    // The window in front, 0 when there is none.
    virtual WindowHandle foreground_window() = 0;
    // Fixed for the life of the process.
    virtual DesktopSession desktop_session() = 0;
    // Whether a window the program keeps on top shows above the other windows. Not so
    // under weston's window manager for XWayland, which shows it below every window it
    // manages.
    virtual bool overlay_shows_on_top() = 0;
    // Whether a compositing manager says it blends the screen's windows: without one, a
    // window's transparent pixels show black.
    virtual bool compositing_manager_running() = 0;
    // Whether a window asks the compositing manager to stop blending while it shows, as
    // games do to reach the screen directly. Some managers do so and still say they run.
    virtual bool window_bypasses_compositing(WindowHandle window) = 0;
    // Whether a window can be cut to any shape, so that only part of it shows.
    virtual bool window_shapes_supported() = 0;
    // The process owning a window, 0 when unknown.
    virtual std::uint32_t window_process_id(WindowHandle window) = 0;
    // Minimised (iconic / hidden by the window manager).
    virtual bool window_minimised(WindowHandle window) = 0;
    // The client area in screen pixels, nullopt when it cannot be read.
    virtual std::optional<ScreenRect> client_rect_on_screen(WindowHandle window) = 0;
    // The whole window (frame included) in screen pixels.
    virtual std::optional<ScreenRect> window_rect(WindowHandle window) = 0;
    // Every monitor in enumeration order; nullopt for one whose information failed.
    virtual std::vector<std::optional<MonitorInfo>> monitors() = 0;
    // Full image path of a process (for a Wine program, its Windows path), nullopt if unknown.
    virtual std::optional<std::string> process_image_path(std::uint32_t pid) = 0;
    // Top-level windows, topmost first.
    virtual std::vector<TopLevelWindow> top_level_windows() = 0;
    virtual std::uint32_t current_process_id() = 0;
    // Whether this process runs with administrator rights.
    virtual bool process_elevated() = 0;
    // Whether the mouse pointer is showing; nullopt when the query fails.
    virtual std::optional<bool> cursor_showing() = 0;
    // Every key's current state in one read. On a thread that watches key changes, a
    // key that went down and up again since the previous read still reads as down
    // once, so no press is too short to be seen.
    virtual void read_keys(KeyboardState& state) = 0;
    // Starts reporting changes of this kind to the calling thread.
    virtual std::unique_ptr<ChangeWaiter> watch(SystemChange kind) = 0;
};

}  // namespace tarvex
