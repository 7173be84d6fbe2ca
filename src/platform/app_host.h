#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/host.h"

namespace tarvex {

// A failed host operation: the host's description of what went wrong.
using HostError = std::string;
// Nothing on success, the error otherwise.
using HostStatus = std::optional<HostError>;

// How the host builds a window that is not created from the configuration.
struct WindowSpec {
    std::string label;
    std::string page;  // below the application URL scheme, e.g. "index.html?overlay=1"
    std::string title;
    bool transparent = false;  // window and page background
    bool decorations = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool resizable = true;
    bool visible = true;
    bool focused = true;
};

// A window's size in physical pixels.
struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

// One entry of the tray menu; an empty id makes a separator.
struct TrayMenuItem {
    std::string id;
    std::string text;

    bool separator() const { return id.empty(); }
};

enum class MouseButton { left, right, middle };

// What the tray icon reports.
struct TrayIconEvent {
    enum class Kind { click, double_click, enter, move, leave };
    Kind kind = Kind::click;
    MouseButton button = MouseButton::left;
    bool released = false;  // for clicks: reported on the button going up
};

struct TraySpec {
    std::string id;
    std::string tooltip;
    std::span<const std::uint8_t> png;  // the picture, compiled in
    std::vector<TrayMenuItem> menu;     // opened by the right button only
    std::function<void(std::string_view item_id)> on_menu;
    std::function<void(const TrayIconEvent&)> on_icon;
};

// Outcome of asking the system to start this program again with administrator rights.
enum class ElevatedStart { started, not_started };

// The desktop web-app host as the core sees it. Window and tray operations are made
// on the event-loop thread; events, window ops (WindowOps), tasks, posts and exit may
// come from any thread.
class AppHost : public EventSink, public WindowOps {
  public:
    // Event-loop thread only.
    virtual HostStatus create_window(const WindowSpec& spec) = 0;
    virtual HostStatus set_physical_size(std::string_view label, int width, int height) = 0;
    // The size of the window's content in logical pixels (physical ones at scale 1).
    virtual HostStatus set_inner_size(std::string_view label, int width, int height) = 0;
    // The whole window, frame included, in physical pixels; it reflects a size just set.
    virtual std::variant<PixelSize, HostError> outer_physical_size(std::string_view label) = 0;
    // Puts the window's top-left corner at (x, y) in physical screen pixels.
    virtual HostStatus move_window(std::string_view label, std::int32_t x, std::int32_t y) = 0;
    virtual HostStatus set_always_on_top(std::string_view label, bool on_top) = 0;
    // Makes the window a dialog of `owner`, a window of any program (0: of none), which
    // desktops keep it above; a tiling one (sway) shows it over its owner even when that
    // window is fullscreen.
    virtual HostStatus set_owner(std::string_view label, WindowHandle owner) = 0;
    virtual HostStatus ignore_cursor_events(std::string_view label) = 0;
    virtual std::variant<WindowHandle, HostError> native_handle(std::string_view label) = 0;
    virtual bool has_window(std::string_view label) = 0;
    virtual HostStatus show_window(std::string_view label) = 0;
    virtual HostStatus unminimize_window(std::string_view label) = 0;
    virtual HostStatus focus_window(std::string_view label) = 0;
    virtual HostStatus hide_window(std::string_view label) = 0;
    // Destroys the window at once, without a close request; its page goes with it.
    virtual HostStatus destroy_window(std::string_view label) = 0;
    // Gives the focus to a window of any program, as the system's own activation
    // request does; a window that is gone is ignored.
    virtual void activate_window(WindowHandle window) = 0;
    // Registered for the life of the process.
    virtual HostStatus create_tray(TraySpec spec) = 0;
    // Whether the desktop shows the tray icon (some have no tray at all).
    virtual bool tray_shown() = 0;
    // Whether the page in the window has a listener for the event, so it would be
    // delivered.
    virtual bool page_listens(std::string_view label, std::string_view event) = 0;

    // Any thread.
    // Ends the event loop and the process with this code; threads are not joined.
    virtual void exit(int code) = 0;
    // Runs work on a worker thread, never on the event-loop thread.
    virtual void run_task(std::function<void()> work) = 0;
    // Runs work on the event-loop thread; never waits for it.
    virtual void post(std::function<void()> work) = 0;
    // The same once `delay` has passed.
    virtual void post_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // The full path of the running program, or the system's description of why not.
    virtual std::variant<std::filesystem::path, HostError> program_path() = 0;
    // Starts `program argument` with administrator rights after the system's prompt;
    // returns once the new process runs or the prompt was declined or failed.
    virtual ElevatedStart start_elevated(const std::filesystem::path& program,
                                         const std::string& argument) = 0;
};

}  // namespace tarvex
