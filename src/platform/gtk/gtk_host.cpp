#include "platform/gtk/gtk_host.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/private_folder.h"
#include "common/trimmed.h"
#include "common/xdg_folder.h"
#include "files/bounded_read.h"
#include "files/file_write.h"
#include "host/page_call_gate.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/elevation.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/selection_bound.h"
#include "platform/gtk/sway_ipc.h"
#include "platform/gtk/x_errors.h"

namespace tarvex::gtk {
namespace {

using Work = std::function<void()>;

// sway maps a shown window within a frame or two; a busy machine may take longer.
constexpr std::chrono::milliseconds kSwayFocusRetry{50};
constexpr int kSwayFocusTries = 40;

bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default());
}

std::string json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The JSON text a page receives as a call's answer: {"ok": true, "value": ...} or
// {"ok": false, "error": "..."}. Written on whichever thread answers: a file's text can be
// many MiB, and the windows' thread only hands the text over.
std::string answer_text(CommandResult result) {
    Json envelope = Json::object();
    if (auto* value = std::get_if<Json>(&result)) {
        envelope["ok"] = true;
        envelope["value"] = std::move(*value);
    } else {
        envelope["ok"] = false;
        envelope["error"] = std::get<CommandError>(result).message;
    }
    return json_text(envelope);
}

// One page call's way back. Answers once, on the event-loop thread; the WebKit objects
// are released there too, whichever thread drops the last copy.
class ReplyChannel {
  public:
    ReplyChannel(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~ReplyChannel() {
        auto release = [reply = reply_, context = context_] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        };
        if (on_main_thread()) {
            release();
        } else {
            post_to_main(release);
        }
    }
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    void answer(const std::string& text) {
        if (answered_)
            return;
        answered_ = true;
        JSCValue* reply_value = jsc_value_new_string(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, reply_value);
        g_object_unref(reply_value);
    }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool answered_ = false;
};

GObjectPtr<WebKitSettings> new_web_settings(WebKitHardwareAccelerationPolicy policy,
                                            const WebTuning& tuning) {
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    tune_page_settings(settings.get(), tuning);
    webkit_settings_set_hardware_acceleration_policy(settings.get(), policy);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), FALSE);
    return settings;
}

bool shares_main_process(WebProcesses processes, std::string_view label) {
    switch (processes) {
        case WebProcesses::kOverlayApart:
            return label != "main" && label != "overlay";
        case WebProcesses::kShared:
            return label != "main";
        case WebProcesses::kOnePerWindow:
            return false;
    }
    return false;
}

int scale_of(WebWindow& window) {
    return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window.window())));
}

// Sizes the window's content in logical pixels.
void resize_content(WebWindow& window, int width, int height) {
    if (!gtk_window_get_resizable(window.window())) {
        // A fixed-size window takes its size from its content.
        gtk_widget_set_size_request(GTK_WIDGET(window.view()), width, height);
    }
    gtk_window_resize(window.window(), width, height);
}

// Whether a shown window that keeps above others stands at (x, y) in logical pixels and
// is the topmost child of the root window (so unmanaged, as the overlay is). A few
// round trips to the X server, which alone wakes for them.
bool placed_on_top(GtkWindow* window, int x, int y) {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    GdkDisplay* display = gdk_display_get_default();
    if (!gdk_window || !gtk_widget_get_mapped(GTK_WIDGET(window)) || !display ||
        !GDK_IS_X11_DISPLAY(display) ||
        !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ABOVE))
        return false;
    int at_x = 0;
    int at_y = 0;
    gtk_window_get_position(window, &at_x, &at_y);
    if (at_x != x || at_y != y)
        return false;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(xdisplay, DefaultRootWindow(xdisplay), &root, &parent, &children, &count))
        return false;
    // Bottom to top.
    const bool on_top = count > 0 && children[count - 1] == gdk_x11_window_get_xid(gdk_window);
    if (children)
        XFree(children);
    return on_top;
}

}  // namespace

GtkHost::GtkHost(const GtkHostOptions& options)
    : config_(options.config),
      web_processes_(options.web_processes),
      elevated_environment_(options.elevated_environment),
      calls_(*this,
             [this](Invocation call, Respond respond) {
                 if (page_calls_)
                     page_calls_(std::move(call), std::move(respond));
                 else
                     respond(CommandError{"the application is still starting"});
             }),
      incoming_(calls_) {
    if (const char* sway = std::getenv("SWAYSOCK"))
        sway_socket_ = sway;
    const std::string data =
        (xdg_folder("XDG_DATA_HOME", ".local/share") / config_.identifier).string();
    cache_folder_ = xdg_folder("XDG_CACHE_HOME", ".cache") / config_.identifier;
    // What the pages store (settings, lists, pictures) is for this user only; WebKit
    // would create its folders readable by everyone.
    ensure_private_folder(data);
    ensure_private_folder(cache_folder_);
    page_background_file_ = std::filesystem::path(data) / "main-window-background";
    WebKitWebsiteDataManager* storage =
        webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                        cache_folder_.c_str(), nullptr);
    context_ = new_tuned_web_context(storage, options.tuning);
    g_object_unref(storage);
    register_asset_scheme(context_);
    Display* x_display = nullptr;
    if (GdkDisplay* display = gdk_display_get_default(); display && GDK_IS_X11_DISPLAY(display))
        x_display = GDK_DISPLAY_XDISPLAY(display);
    if (x_display) {
        survive_vanished_windows(x_display);
        bound_selection_reads();
    }

    // Software rendering costs far less memory per web process and suits the small pages.
    web_settings_ = new_web_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, options.tuning);
    // The overlay animates over a game all the time: its pipeline is the cheapest on this
    // machine's GL, chosen once and said once.
    const PipelineChoice pipeline =
        options.transparent_pipeline
            ? PipelineChoice{*options.transparent_pipeline, "as the test build was asked"}
            : choose_transparent_pipeline(x_display ? gl_renderer(x_display) : std::nullopt);
    std::fprintf(stderr, "Tarvex: transparent windows are drawn %s: %s\n",
                 std::string(pipeline_name(pipeline.pipeline)).c_str(), pipeline.reason.c_str());
    transparent_web_settings_ =
        new_web_settings(pipeline.pipeline == TransparentPipeline::kComposited
                             ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                         options.tuning);

    HostError ignored;
    if (GdkPixbuf* icon = decode_png(options.icon_png, ignored)) {
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }

    pool_ = g_thread_pool_new(
        [](gpointer data, gpointer) {
            std::unique_ptr<Work> work(static_cast<Work*>(data));
            (*work)();
        },
        nullptr, -1, FALSE, nullptr);
}

GtkHost::~GtkHost() {
    tray_.reset();
    windows_.clear();
    if (context_)
        g_object_unref(context_);
    // Worker threads are never joined: the pool is left to the end of the process.
}

std::string GtkHost::host_version() const {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

HostStatus GtkHost::create_main_window(const MainWindowConfig& config) {
    WindowSettings settings{
        .spec =
            WindowSpec{
                .label = std::string(config.label),
                .page = std::string(config.page),
                .title = std::string(config.title),
                .transparent = config.transparent,
                .decorations = config.decorations,
                .always_on_top = false,
                .skip_taskbar = false,
                .shadow = config.shadow,
                .resizable = config.resizable,
                .visible = config.visible,
                .focused = config.focused,
            },
        .size = std::pair{config.width, config.height},
        .min_size = std::pair{config.min_width, config.min_height},
        .centered = config.centered,
        .background = rgb_colour(config.background_color),
    };
    // The page's theme lives in its storage, out of reach until the page runs: the colour
    // it named last time stands in for it.
    const auto remembered = read_regular_file(page_background_file_, 64, FinalLink::refuse);
    if (const auto* text = std::get_if<std::string>(&remembered)) {
        if (const auto colour = rgb_colour(trimmed(*text))) {
            settings.background = colour;
            remembered_page_background_ = trimmed(*text);
        }
    }
    return add_window(settings);
}

HostStatus GtkHost::set_page_background(std::string_view label, std::string_view colour) {
    const auto parsed = rgb_colour(colour);
    if (!parsed)
        return "a background colour is written #rrggbb, not " + std::string(colour);
    WebWindow* window = find_window(label);
    if (!window)
        return missing_window(label);
    window->set_background(*parsed);
    if (label != config_.main_window.label || colour == remembered_page_background_)
        return std::nullopt;
    remembered_page_background_ = colour;
    {
        std::lock_guard lock(page_background_write_mutex_);
        page_background_to_write_ = colour;
    }
    run_task([this] {
        std::lock_guard lock(page_background_write_mutex_);
        // Lost, it costs one start in the default colour.
        (void)replace_file_contents(page_background_file_, page_background_to_write_ + "\n",
                                    FileAccess::owner_only);
    });
    return std::nullopt;
}

int GtkHost::run_event_loop(std::function<void()> first) {
    post_to_main_first(std::move(first));
    gtk_main();
    if (tray_)
        tray_->send_pending_answers();
    return exit_code_;
}

HostStatus GtkHost::add_window(const WindowSettings& settings) {
    const std::string& label = settings.spec.label;
    if (windows_.contains(label))
        return "a window labelled `" + label + "` already exists";
    WebKitWebView* related = nullptr;
    if (shares_main_process(web_processes_, label)) {
        if (WebWindow* main = find_window("main"))
            related = main->view();
    }
    WindowCallbacks callbacks{
        .on_page_message =
            [this](std::string_view from, WebKitWebView* view, JSCValue* message,
                   WebKitScriptMessageReply* reply) {
                on_page_message(from, view, message, reply);
            },
        .on_close_request =
            [this](std::string_view from) {
                // GTK never destroys a window behind the host's back: a window that is
                // not kept is closed here, after its signal handler has returned.
                if (!close_requests_ || !close_requests_(from)) {
                    post_to_main([this, label = std::string(from)] { destroy_window(label); });
                }
                return true;
            },
        .on_destroyed = [this](std::string_view from) { on_destroyed_from_outside(from); },
        .on_page_replaced = [this](std::string_view from) { listeners_.clear(from); },
        .on_mapped =
            [this](std::string_view from, bool mapped) {
                set_visibility(from, mapped ? WindowVisibility::visible : WindowVisibility::hidden);
            },
        .on_resized =
            [this](std::string_view from) {
                if (WebWindow* window = find_window(from)) {
                    deliver(from, std::string(kResizedEvent),
                            json_text(Json{{"maximized",
                                            gtk_window_is_maximized(window->window()) != FALSE}}));
                }
            },
    };
    WebKitSettings* web_settings =
        settings.spec.transparent ? transparent_web_settings_.get() : web_settings_.get();
    auto window = std::make_unique<WebWindow>(settings, context_, web_settings, related,
                                              std::move(callbacks));
    set_visibility(label, gtk_widget_get_mapped(GTK_WIDGET(window->window()))
                              ? WindowVisibility::visible
                              : WindowVisibility::hidden);
    windows_.emplace(label, std::move(window));
    return std::nullopt;
}

std::unique_ptr<WebWindow> GtkHost::forget_window(std::string_view label) {
    const auto found = windows_.find(label);
    if (found == windows_.end())
        return nullptr;
    std::unique_ptr<WebWindow> window = std::move(found->second);
    windows_.erase(found);
    std::erase_if(handles_, [&](const auto& entry) { return entry.second == label; });
    if (const auto cut = cut_windows_.find(label); cut != cut_windows_.end())
        cut_windows_.erase(cut);
    listeners_.clear(label);
    std::lock_guard lock(state_mutex_);
    if (const auto seen = visibility_.find(label); seen != visibility_.end())
        visibility_.erase(seen);
    return window;
}

void GtkHost::on_destroyed_from_outside(std::string_view label) {
    // Gone at once for every lookup; the remains are released once GTK has finished
    // with the signal, and the core hears of it as of a close.
    std::shared_ptr<WebWindow> remains = forget_window(label);
    post_to_main([this, remains, label = std::string(label)]() mutable {
        remains.reset();
        if (close_requests_)
            close_requests_(label);
    });
}

WebWindow* GtkHost::find_window(std::string_view label) {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

HostError GtkHost::missing_window(std::string_view label) {
    return "no window labelled `" + std::string(label) + "`";
}

HostStatus GtkHost::with_window(std::string_view label,
                                const std::function<void(WebWindow&)>& action) {
    WebWindow* window = find_window(label);
    if (!window)
        return missing_window(label);
    action(*window);
    return std::nullopt;
}

WebWindow* GtkHost::find_window(WindowHandle handle) {
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : find_window(found->second);
}

void GtkHost::set_visibility(std::string_view label, WindowVisibility visibility) {
    std::lock_guard lock(state_mutex_);
    visibility_.insert_or_assign(std::string(label), visibility);
}

HostStatus GtkHost::create_window(const WindowSpec& spec) {
    WindowSettings settings;
    settings.spec = spec;
    return add_window(settings);
}

HostStatus GtkHost::set_physical_size(std::string_view label, int width, int height) {
    return with_window(label, [&](WebWindow& window) {
        const int scale = scale_of(window);
        resize_content(window, static_cast<int>(std::ceil(double(width) / scale)),
                       static_cast<int>(std::ceil(double(height) / scale)));
    });
}

HostStatus GtkHost::set_inner_size(std::string_view label, int width, int height) {
    return with_window(label, [&](WebWindow& window) { resize_content(window, width, height); });
}

std::variant<PixelSize, HostError> GtkHost::outer_physical_size(std::string_view label) {
    WebWindow* window = find_window(label);
    if (!window)
        return missing_window(label);
    PixelSize size;
    if (gtk_window_get_resizable(window->window())) {
        gtk_window_get_size(window->window(), &size.width, &size.height);
    } else {
        // A fixed-size window is as large as its content asks, known as soon as it is set
        // (the window manager may not have applied it yet).
        GtkRequisition minimum{};
        gtk_widget_get_preferred_size(GTK_WIDGET(window->window()), &minimum, nullptr);
        size = {minimum.width, minimum.height};
    }
    const int scale = scale_of(*window);
    return PixelSize{size.width * scale, size.height * scale};
}

HostStatus GtkHost::move_window(std::string_view label, std::int32_t x, std::int32_t y) {
    return with_window(label, [&](WebWindow& window) {
        const int scale = scale_of(window);
        gtk_window_move(window.window(), x / scale, y / scale);
    });
}

HostStatus GtkHost::set_always_on_top(std::string_view label, bool on_top) {
    return with_window(
        label, [&](WebWindow& window) { gtk_window_set_keep_above(window.window(), on_top); });
}

HostStatus GtkHost::set_owner(std::string_view label, WindowHandle owner) {
    return with_window(label, [owner](WebWindow& window) {
        window.realize();
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.window()));
        if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
            return;
        // The owner may be another program's window, which GTK cannot name: the property
        // is written as it is. One that is gone only draws an error, which is ignored.
        Display* xdisplay = GDK_WINDOW_XDISPLAY(gdk_window);
        if (owner == 0) {
            XDeleteProperty(xdisplay, GDK_WINDOW_XID(gdk_window), XA_WM_TRANSIENT_FOR);
        } else {
            XSetTransientForHint(xdisplay, GDK_WINDOW_XID(gdk_window), static_cast<Window>(owner));
        }
    });
}

HostStatus GtkHost::ignore_cursor_events(std::string_view label) {
    return with_window(label, [](WebWindow& window) {
        // A reparenting window manager puts its own frame around a managed window, and
        // the frame would take the clicks the empty input region lets through. So the
        // window stays unmanaged: it then never takes the focus, shows in no taskbar,
        // and keeps on top by being raised with every placement.
        window.make_unmanaged();
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(GTK_WIDGET(window.window()), nothing);
        cairo_region_destroy(nothing);
        window.realize();
    });
}

std::variant<WindowHandle, HostError> GtkHost::native_handle(std::string_view label) {
    WebWindow* window = find_window(label);
    if (!window)
        return missing_window(label);
    window->realize();
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window()));
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) {
        return HostError("the window has no X11 window");
    }
    const auto handle = static_cast<WindowHandle>(gdk_x11_window_get_xid(gdk_window));
    handles_[handle] = window->label();
    return handle;
}

bool GtkHost::has_window(std::string_view label) {
    return find_window(label) != nullptr;
}

HostStatus GtkHost::show_window(std::string_view label) {
    return with_window(label,
                       [](WebWindow& window) { gtk_widget_show(GTK_WIDGET(window.window())); });
}

HostStatus GtkHost::unminimize_window(std::string_view label) {
    return with_window(label, [](WebWindow& window) { gtk_window_deiconify(window.window()); });
}

guint32 GtkHost::server_time() {
    for (const auto& [label, window] : windows_) {
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window()));
        if (gdk_window && GDK_IS_X11_WINDOW(gdk_window) && !gdk_window_is_destroyed(gdk_window))
            return gdk_x11_get_server_time(gdk_window);
    }
    return GDK_CURRENT_TIME;
}

HostStatus GtkHost::focus_window(std::string_view label) {
    return with_window(label, [this](WebWindow& window) {
        // A fresh server time lets the window manager accept the request although no
        // input event of ours caused it (a tray click arrives through another client).
        gtk_window_present_with_time(window.window(), server_time());
        focus_through_sway(window.label(), kSwayFocusTries);
    });
}

void GtkHost::focus_through_sway(const std::string& label, int tries) {
    // sway answers a window's own request for the focus by marking it urgent (its default
    // for focus_on_window_activation), and gives none to a window that maps over a
    // fullscreen one: the focus is asked of sway itself. It knows the window by its X
    // window only once it has mapped it, a moment after it was shown.
    if (sway_socket_.empty() || tries <= 0)
        return;
    WebWindow* window = find_window(label);
    GdkWindow* gdk_window = window ? gtk_widget_get_window(GTK_WIDGET(window->window())) : nullptr;
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
        return;
    const std::string command = "[id=" + std::to_string(GDK_WINDOW_XID(gdk_window)) + "] focus";
    if (run_sway_command(sway_socket_, command))
        return;
    post_after(kSwayFocusRetry, [this, label, tries] { focus_through_sway(label, tries - 1); });
}

bool GtkHost::tray_shown() {
    return tray_ && tray_->shown();
}

HostStatus GtkHost::hide_window(std::string_view label) {
    return with_window(label,
                       [](WebWindow& window) { gtk_widget_hide(GTK_WIDGET(window.window())); });
}

HostStatus GtkHost::destroy_window(std::string_view label) {
    if (!forget_window(label))
        return missing_window(label);
    return std::nullopt;
}

void GtkHost::activate_window(WindowHandle handle) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const auto window = static_cast<Window>(handle);
    // Plain requests, no round trip: a window that is gone only draws an error, which
    // is ignored (x_errors.h).
    if (gdk_x11_screen_supports_net_wm_hint(gdk_display_get_default_screen(display),
                                            gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"))) {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type =
            gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW");
        request.xclient.format = 32;
        request.xclient.data.l[0] = 1;  // from an application
        request.xclient.data.l[1] = static_cast<long>(server_time());
        XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &request);
    } else {
        XRaiseWindow(xdisplay, window);
        XSetInputFocus(xdisplay, window, RevertToParent, server_time());
    }
    XFlush(xdisplay);
}

HostStatus GtkHost::create_tray(TraySpec spec) {
    auto created = TrayIcon::create(
        std::move(spec), std::string(config_.identifier), cache_folder_ / "tray",
        [this](bool shown) {
            deliver("main", std::string(kTrayShownEvent), json_text(Json{{"shown", shown}}));
        },
        [this] {
            const WebWindow* main = find_window(config_.main_window.label);
            return main && main->paints_dark();
        });
    if (auto* error = std::get_if<HostError>(&created))
        return *error;
    tray_ = std::move(std::get<std::unique_ptr<TrayIcon>>(created));
    return std::nullopt;
}

void GtkHost::exit(int code) {
    post_to_main([this, code] {
        exit_code_ = code;
        gtk_main_quit();
    });
}

void GtkHost::run_task(std::function<void()> work) {
    g_thread_pool_push(pool_, std::make_unique<Work>(std::move(work)).release(), nullptr);
}

void GtkHost::post(std::function<void()> work) {
    post_to_main(std::move(work));
}

void GtkHost::post_after(std::chrono::milliseconds delay, std::function<void()> work) {
    post_to_main_after(delay, std::move(work));
}

bool GtkHost::page_listens(std::string_view label, std::string_view event) {
    return listeners_.wants(label, event);
}

std::variant<std::filesystem::path, HostError> GtkHost::program_path() {
    return own_program_path();
}

ElevatedStart GtkHost::start_elevated(const std::filesystem::path& program,
                                      const std::string& argument) {
    const auto environment = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    return start_with_pkexec(
        pkexec_command(program, argument, environment, elevated_environment_, ::getpid()),
        instance_handover_);
}

void GtkHost::observe_sent_events(std::function<void(std::string_view)> observer) {
    std::lock_guard lock(state_mutex_);
    sent_event_observer_ = std::move(observer);
}

void GtkHost::observe_delivered_events(
    std::function<void(std::string_view label, std::string_view event)> observer) {
    delivered_event_observer_ = std::move(observer);
}

void GtkHost::emit_to(std::string_view label, std::string_view event, const Json& payload) {
    {
        std::lock_guard lock(state_mutex_);
        if (sent_event_observer_)
            sent_event_observer_(event);
    }
    post_to_main([this, label = std::string(label), event = std::string(event),
                  text = json_text(payload)] { deliver(label, event, text); });
}

void GtkHost::emit_all(std::string_view event, const Json& payload) {
    post_to_main([this, event = std::string(event), text = json_text(payload)] {
        for (const auto& [label, window] : windows_)
            deliver(label, event, text);
    });
}

void GtkHost::deliver(std::string_view label, const std::string& event,
                      const std::string& payload) {
    WebWindow* window = find_window(label);
    if (!window || !listeners_.wants(label, event))
        return;
    window->deliver(event, payload);
    if (delivered_event_observer_)
        delivered_event_observer_(label, event);
}

void GtkHost::place_topmost(WindowHandle handle, std::int32_t x, std::int32_t y) {
    post_to_main([this, handle, x, y] {
        WebWindow* window = find_window(handle);
        if (!window)
            return;
        const int scale = scale_of(*window);
        // The placement is refreshed every second while nothing changes. A window raised
        // again sends its notices to every program that follows the windows of the
        // screen (the window manager, the compositor) and to this one: all woken for a
        // window that is already where it should be.
        if (placed_on_top(window->window(), x / scale, y / scale))
            return;
        gtk_window_move(window->window(), x / scale, y / scale);
        gtk_window_set_keep_above(window->window(), TRUE);
        if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window()))) {
            gdk_window_raise(gdk_window);
        }
        if (FramePrompt* prompt = window->frame_prompt()) {
            int width = 0;
            int height = 0;
            gtk_window_get_size(window->window(), &width, &height);
            // The window's centre is on the screen it is placed for.
            prompt->follow(x / scale + width / 2, y / scale + height / 2);
        }
    });
}

void GtkHost::show_no_activate(WindowHandle handle) {
    post_to_main([this, handle] {
        WebWindow* window = find_window(handle);
        if (!window)
            return;
        const gboolean focus_on_map = gtk_window_get_focus_on_map(window->window());
        gtk_window_set_focus_on_map(window->window(), FALSE);
        gtk_widget_show(GTK_WIDGET(window->window()));
        gtk_window_set_focus_on_map(window->window(), focus_on_map);
        if (FramePrompt* prompt = window->frame_prompt())
            prompt->window_shown();
    });
}

void GtkHost::hide(WindowHandle handle) {
    post_to_main([this, handle] {
        if (WebWindow* window = find_window(handle)) {
            gtk_widget_hide(GTK_WIDGET(window->window()));
            if (FramePrompt* prompt = window->frame_prompt())
                prompt->window_hidden();
        }
    });
}

void GtkHost::set_capture_excluded(WindowHandle handle, bool excluded) {
    // X11 has no way to keep a window out of screen captures: the wish is only kept.
    std::lock_guard lock(state_mutex_);
    capture_excluded_[handle] = excluded;
}

void GtkHost::set_cut_to_drawing(WindowHandle handle, bool cut) {
    post_to_main([this, handle, cut] {
        WebWindow* window = find_window(handle);
        if (!window || cut == cut_windows_.contains(window->label()))
            return;
        const std::string label = window->label();
        if (cut) {
            cut_windows_.insert(label);
        } else {
            cut_windows_.erase(label);
        }
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->window()));
        // A window cut to its drawing shows nothing while it draws nothing: X would call
        // it obscured, and WebKit would stop its page's frames, the very frames that
        // say what it shows. It hears no more of that while it is cut.
        if (gdk_window) {
            const GdkEventMask events = gdk_window_get_events(gdk_window);
            gdk_window_set_events(gdk_window,
                                  cut ? GdkEventMask(events & ~GDK_VISIBILITY_NOTIFY_MASK)
                                      : GdkEventMask(events | GDK_VISIBILITY_NOTIFY_MASK));
        }
        // Cut to nothing until the page says what it drew: a moment without the
        // crosshair rather than a black square.
        cut_window(gdk_window, cut ? std::optional(std::vector<PixelRect>{}) : std::nullopt);
        // X drew nothing of the window outside its shape meanwhile: all of it is drawn
        // again from the page's last frame.
        if (!cut)
            gtk_widget_queue_draw(GTK_WIDGET(window->window()));
        if (FramePrompt* prompt = window->frame_prompt())
            prompt->set_cut(cut);
        deliver(label, std::string(kWindowCutEvent), json_text(Json{{"cut", cut}}));
    });
}

bool GtkHost::window_cut(std::string_view label) {
    return cut_windows_.contains(label);
}

HostStatus GtkHost::show_drawn(std::string_view label, const std::vector<PixelRect>& drawn) {
    WebWindow* window = find_window(label);
    if (!window)
        return missing_window(label);
    // Late: the window was made whole again since the page drew.
    if (!cut_windows_.contains(label))
        return std::nullopt;
    cut_window(gtk_widget_get_window(GTK_WIDGET(window->window())), drawn);
    // X drew nothing of the window outside its last shape: what the new one takes in is
    // drawn again from the page's frame.
    if (const std::optional<PixelRect> around = bounds(drawn)) {
        const int scale = scale_of(*window);
        gtk_widget_queue_draw_area(GTK_WIDGET(window->window()), around->x / scale,
                                   around->y / scale, around->width / scale + 2,
                                   around->height / scale + 2);
    }
    return std::nullopt;
}

WindowVisibility GtkHost::visibility(std::string_view label) {
    std::lock_guard lock(state_mutex_);
    const auto found = visibility_.find(label);
    return found == visibility_.end() ? WindowVisibility::absent : found->second;
}

void GtkHost::on_page_message(std::string_view label, WebKitWebView* view, JSCValue* message,
                              WebKitScriptMessageReply* reply) {
    auto channel = std::make_shared<ReplyChannel>(reply, jsc_value_get_context(message));
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !is_app_uri(uri)) {
        channel->answer(
            answer_text(CommandError{"calls are accepted only from Tarvex's own pages"}));
        return;
    }
    Respond respond = [channel](CommandResult result) {
        std::string answer = answer_text(std::move(result));
        if (on_main_thread()) {
            channel->answer(answer);
        } else {
            post_to_main([channel, answer = std::move(answer)] { channel->answer(answer); });
        }
    };
    incoming_.take(std::string(label), message, std::move(respond));
}

}  // namespace tarvex::gtk
