#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>

#include "app/dispatcher.h"
#include "config/app_config.h"
#include "host/event_listeners.h"
#include "host/page_call_gate.h"
#include "platform/app_host.h"
#include "platform/gtk/elevation.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/incoming_calls.h"
#include "platform/gtk/transparent_pipeline.h"
#include "platform/gtk/tray_icon.h"
#include "platform/gtk/web_tuning.h"
#include "platform/gtk/web_window.h"
#include "platform/gtk/window_cut.h"

namespace tarvex::gtk {

// Sent to a window whose page listens when its size or maximised state changes:
// {"maximized": bool}.
inline constexpr std::string_view kResizedEvent = "host://window-resized";
// Sent to the main window's page, where it listens, when the desktop starts or stops
// showing the tray icon: {"shown": bool}.
inline constexpr std::string_view kTrayShownEvent = "host://tray-shown";
// Sent to a window whose page listens when the host starts or stops cutting the window
// to what its page drew (WindowOps::set_cut_to_drawing): {"cut": bool}.
inline constexpr std::string_view kWindowCutEvent = "host://window-cut";

// Takes one page call (already read from its channel) and answers it.
using PageCallHandler = std::function<void(Invocation, Respond)>;
// A window asks to close; true keeps it open. Also told, after the fact, of a window
// another program destroyed, which the host has dropped already (the answer is moot).
using CloseRequestHandler = std::function<bool(std::string_view label)>;

// Which pages share a web process (and with it one script thread).
enum class WebProcesses {
    // The overlay's page in a process of its own, so that a busy main window cannot hold
    // up its frames; the arcade's page shares the main page's.
    kOverlayApart,
    // All three pages in the main page's process: the least memory.
    kShared,
    kOnePerWindow,
};

struct GtkHostOptions {
    const AppConfig& config;
    std::span<const std::uint8_t> icon_png;  // every window's icon
    WebProcesses web_processes = WebProcesses::kOnePerWindow;
    WebTuning tuning;
    // "NAME=value" entries an elevated copy is started with beyond the user's own
    // (test builds: the automation channel and the stand-in service follow the program).
    std::vector<std::string> elevated_environment;
    // How transparent windows are drawn; by default the host chooses by the display's GL.
    std::optional<TransparentPipeline> transparent_pipeline;
};

// The desktop web-app host on GTK 3 and WebKitGTK: windows by label, the tarvex://
// scheme, the page interface object, events, the tray, tasks and exit. Built after
// gtk_init on the thread that will run the event loop.
class GtkHost final : public AppHost {
  public:
    explicit GtkHost(const GtkHostOptions& options);
    ~GtkHost() override;
    GtkHost(const GtkHost&) = delete;
    GtkHost& operator=(const GtkHost&) = delete;

    void set_page_call_handler(PageCallHandler handler) { page_calls_ = std::move(handler); }
    void set_close_request_handler(CloseRequestHandler handler) {
        close_requests_ = std::move(handler);
    }
    // How the single instance passes to an elevated copy (start_elevated).
    void set_instance_handover(InstanceHandover handover) {
        instance_handover_ = std::move(handover);
    }
    EventListeners& listeners() { return listeners_; }
    std::string host_version() const;

    // The window the host builds from the configuration.
    HostStatus create_main_window(const MainWindowConfig& config);

    // Runs `first` once the loop runs, then the loop until exit(); returns the code.
    int run_event_loop(std::function<void()> first);

    // The colour a window's page paints its background in, shown from the window's first
    // frame; the main window's is remembered for its next start. An error for a colour
    // not written "#rrggbb".
    HostStatus set_page_background(std::string_view label, std::string_view colour);

    // Whether the labelled window shows only what its page says it drew.
    bool window_cut(std::string_view label);
    // What the labelled window's page drew, shown while the window is cut; nothing
    // happens otherwise.
    HostStatus show_drawn(std::string_view label, const std::vector<PixelRect>& drawn);

    // Test builds: the automation channel reaches into the host through these.
    WebWindow* find_window(std::string_view label);
    const TrayIcon* tray() const { return tray_.get(); }
    // Test builds: the automation channel is told the name of every event sent (names
    // only, never payloads), from the sending thread.
    void observe_sent_events(std::function<void(std::string_view)> observer);
    // Test builds: the automation channel is told of every event handed to a page that
    // listens to it, on the main thread.
    void observe_delivered_events(
        std::function<void(std::string_view label, std::string_view event)> observer);

    // AppHost
    HostStatus create_window(const WindowSpec& spec) override;
    HostStatus set_physical_size(std::string_view label, int width, int height) override;
    HostStatus set_inner_size(std::string_view label, int width, int height) override;
    std::variant<PixelSize, HostError> outer_physical_size(std::string_view label) override;
    HostStatus move_window(std::string_view label, std::int32_t x, std::int32_t y) override;
    HostStatus set_always_on_top(std::string_view label, bool on_top) override;
    HostStatus set_owner(std::string_view label, WindowHandle owner) override;
    HostStatus ignore_cursor_events(std::string_view label) override;
    std::variant<WindowHandle, HostError> native_handle(std::string_view label) override;
    bool has_window(std::string_view label) override;
    HostStatus show_window(std::string_view label) override;
    HostStatus unminimize_window(std::string_view label) override;
    HostStatus focus_window(std::string_view label) override;
    HostStatus hide_window(std::string_view label) override;
    HostStatus destroy_window(std::string_view label) override;
    void activate_window(WindowHandle window) override;
    HostStatus create_tray(TraySpec spec) override;
    bool tray_shown() override;
    bool page_listens(std::string_view label, std::string_view event) override;
    void exit(int code) override;
    void run_task(std::function<void()> work) override;
    void post(std::function<void()> work) override;
    void post_after(std::chrono::milliseconds delay, std::function<void()> work) override;
    std::variant<std::filesystem::path, HostError> program_path() override;
    ElevatedStart start_elevated(const std::filesystem::path& program,
                                 const std::string& argument) override;

    // EventSink
    void emit_to(std::string_view label, std::string_view event, const Json& payload) override;
    void emit_all(std::string_view event, const Json& payload) override;

    // WindowOps
    void place_topmost(WindowHandle window, std::int32_t x, std::int32_t y) override;
    void show_no_activate(WindowHandle window) override;
    void hide(WindowHandle window) override;
    void set_capture_excluded(WindowHandle window, bool excluded) override;
    void set_cut_to_drawing(WindowHandle window, bool cut) override;
    WindowVisibility visibility(std::string_view label) override;

  private:
    HostStatus add_window(const WindowSettings& settings);
    WebWindow* find_window(WindowHandle handle);
    static HostError missing_window(std::string_view label);
    // Runs action on the labelled window; the missing-window error when there is none.
    HostStatus with_window(std::string_view label, const std::function<void(WebWindow&)>& action);
    void on_page_message(std::string_view label, WebKitWebView* view, JSCValue* message,
                         WebKitScriptMessageReply* reply);
    void deliver(std::string_view label, const std::string& event, const std::string& payload);
    void set_visibility(std::string_view label, WindowVisibility visibility);
    // Takes the window out of the host; it is destroyed with what is returned.
    std::unique_ptr<WebWindow> forget_window(std::string_view label);
    void on_destroyed_from_outside(std::string_view label);
    // A fresh X server time from one of the host's own windows, for focus requests.
    guint32 server_time();
    // Asks sway, where it runs, to focus the labelled window, trying again a moment later
    // while sway does not know the window yet, `tries` times in all.
    void focus_through_sway(const std::string& label, int tries);

    const AppConfig& config_;
    WebProcesses web_processes_;
    // Beside the pages' storage, whose settings the colour follows.
    std::filesystem::path page_background_file_;
    std::string remembered_page_background_;  // main thread only
    // Held while the file is written: each write takes the colour named last.
    std::mutex page_background_write_mutex_;
    std::string page_background_to_write_;
    std::vector<std::string> elevated_environment_;
    // sway's IPC socket where the program runs on sway, else empty.
    std::string sway_socket_;
    std::filesystem::path cache_folder_;
    WebKitWebContext* context_ = nullptr;
    // Declared before windows_, so released after the views that use them.
    GObjectPtr<WebKitSettings> web_settings_;
    GObjectPtr<WebKitSettings> transparent_web_settings_;
    GThreadPool* pool_ = nullptr;
    std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
    std::map<WindowHandle, std::string> handles_;
    // The windows cut to what their pages drew.
    std::set<std::string, std::less<>> cut_windows_;
    std::unique_ptr<TrayIcon> tray_;
    EventListeners listeners_;
    PageCallHandler page_calls_;
    CloseRequestHandler close_requests_;
    // Before routing: every call's bound, its window's calls under way, its arguments.
    PageCallGate calls_;
    // The pages' messages as they come, read into calls for calls_.
    IncomingCalls incoming_;
    InstanceHandover instance_handover_{[] {}, [] { return true; }, [] {}};
    int exit_code_ = 0;

    // Read and written from any thread (visibility, capture wishes).
    std::mutex state_mutex_;
    std::map<std::string, WindowVisibility, std::less<>> visibility_;
    std::map<WindowHandle, bool> capture_excluded_;
    std::function<void(std::string_view)> sent_event_observer_;
    // Main thread only.
    std::function<void(std::string_view, std::string_view)> delivered_event_observer_;
};

}  // namespace tarvex::gtk
