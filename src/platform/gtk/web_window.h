#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_host.h"
#include "platform/gtk/frame_prompt.h"
#include "platform/gtk/gobject_ptr.h"

namespace tarvex::gtk {

// What a window tells its host. All run on the event-loop thread.
struct WindowCallbacks {
    // A page posted a call: the view it came from, the message and the reply to answer.
    std::function<void(std::string_view label, WebKitWebView* view, JSCValue* message,
                       WebKitScriptMessageReply* reply)>
        on_page_message;
    // The window manager or the user asks to close; true stops GTK from destroying it.
    std::function<bool(std::string_view label)> on_close_request;
    // Another program destroyed the window's X window: the window is of no more use.
    std::function<void(std::string_view label)> on_destroyed;
    // A new document replaced the old one: its listeners are gone.
    std::function<void(std::string_view label)> on_page_replaced;
    std::function<void(std::string_view label, bool mapped)> on_mapped;
    // The window's size or maximised state changed.
    std::function<void(std::string_view label)> on_resized;
};

// Everything one window is built from: the settings of a WindowSpec plus those only
// the configured main window has.
struct WindowSettings {
    WindowSpec spec;
    std::optional<std::pair<int, int>> size;      // logical pixels
    std::optional<std::pair<int, int>> min_size;  // logical pixels
    bool centered = false;
    // What an opaque window shows where its page has painted nothing yet.
    std::optional<GdkRGBA> background;
};

// One top-level window holding one web view with its own user content manager, so a
// call's window is known from the channel it arrived on.
class WebWindow {
  public:
    WebWindow(const WindowSettings& settings, WebKitWebContext* context,
              WebKitSettings* web_settings, WebKitWebView* related, WindowCallbacks callbacks);
    ~WebWindow();
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    const std::string& label() const { return label_; }
    GtkWindow* window() const { return GTK_WINDOW(window_); }
    WebKitWebView* view() const { return view_; }

    // Creates the X window now (GTK otherwise does on first show); its state is then
    // visible from outside before the window is ever shown.
    void realize();

    // Makes the window one that no window manager handles: never framed, never focused,
    // placed and stacked by the program alone.
    void make_unmanaged();
    // An unmanaged window's prompt for the compositor, which the program moves, shows and
    // hides with it; none for other windows.
    FramePrompt* frame_prompt() { return frame_prompt_ ? &*frame_prompt_ : nullptr; }

    // Hands one event to the page; its name and payload travel as call arguments.
    void deliver(const std::string& event, const std::string& payload_json);

    // What the window shows where the page paints nothing: before its first frame, and
    // behind a page whose own background is transparent.
    void set_background(const GdkRGBA& colour);

    // Whether its page paints the window dark, as its background says.
    bool paints_dark() const;

  private:
    void build_window(GtkWindowType type);
    void set_minimum(std::pair<int, int> size);
    void yield_minimum_to(int width, int height);

    static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer);
    static gboolean on_pointer_leave(GtkWidget* view, GdkEventCrossing* event, gpointer);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_destroyed(GtkWidget*, GdkEvent*, gpointer self);

    std::string label_;
    WindowSettings settings_;
    WindowCallbacks callbacks_;
    GtkWidget* window_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GObjectPtr<GtkCssProvider> background_style_;
    std::pair<int, int> size_{0, 0};     // as last configured
    std::pair<int, int> minimum_{0, 0};  // as last given to the window manager
    std::optional<FramePrompt> frame_prompt_;
};

// The page address of a window: "tarvex://localhost/" followed by the page.
std::string page_uri(std::string_view page);
// Whether a URI belongs to the embedded pages.
bool is_app_uri(std::string_view uri);
// An opaque colour written "#rrggbb"; nullopt for anything else.
std::optional<GdkRGBA> rgb_colour(std::string_view text);

}  // namespace tarvex::gtk
