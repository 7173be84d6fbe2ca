#include "platform/gtk/web_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>

#include "platform/gtk/dialog_theme.h"
#include "platform/gtk/page_script.h"

namespace tarvex::gtk {
namespace {

constexpr std::string_view kAppOrigin = "tarvex://localhost/";

// Written on the still unmapped window so its state is visible from the first moment;
// GTK writes the same atoms again when the window is mapped.
void announce_initial_state(GtkWidget* window, const WindowSpec& spec) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
        return;
    std::vector<GdkAtom> atoms;
    if (spec.always_on_top)
        atoms.push_back(gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE"));
    if (spec.skip_taskbar) {
        atoms.push_back(gdk_atom_intern_static_string("_NET_WM_STATE_SKIP_TASKBAR"));
        atoms.push_back(gdk_atom_intern_static_string("_NET_WM_STATE_SKIP_PAGER"));
    }
    if (atoms.empty())
        return;
    gdk_property_change(gdk_window, gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(atoms.data()),
                        static_cast<gint>(atoms.size()));
}

}  // namespace

std::string page_uri(std::string_view page) {
    return std::string(kAppOrigin) + std::string(page);
}

bool is_app_uri(std::string_view uri) {
    return uri.starts_with(kAppOrigin);
}

std::optional<GdkRGBA> rgb_colour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(c); }))
        return std::nullopt;
    GdkRGBA colour{};
    if (!gdk_rgba_parse(&colour, std::string(text).c_str()))
        return std::nullopt;
    return colour;
}

WebWindow::WebWindow(const WindowSettings& settings, WebKitWebContext* context,
                     WebKitSettings* web_settings, WebKitWebView* related,
                     WindowCallbacks callbacks)
    : label_(settings.spec.label), settings_(settings), callbacks_(std::move(callbacks)) {
    const WindowSpec& spec = settings.spec;

    content_manager_ = webkit_user_content_manager_new();
    const std::string interface_script = page_interface_script(label_);
    WebKitUserScript* script =
        webkit_user_script_new(interface_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_, script);
    webkit_user_script_unref(script);
    const std::string signal =
        "script-message-with-reply-received::" + std::string(kMessageChannel);
    g_signal_connect(content_manager_, signal.c_str(), G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_manager_, std::string(kMessageChannel).c_str(), nullptr);

    // A related view shares its web process (and JavaScript thread, and context) with
    // `related`.
    view_ = WEBKIT_WEB_VIEW(
        related
            ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                           content_manager_, "settings", web_settings, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                           content_manager_, "settings", web_settings, nullptr));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view_, "leave-notify-event", G_CALLBACK(on_pointer_leave), nullptr);

    build_window(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));

    webkit_web_view_load_uri(view_, page_uri(spec.page).c_str());
    if (spec.visible)
        gtk_widget_show(window_);
}

void WebWindow::build_window(GtkWindowType type) {
    const WindowSpec& spec = settings_.spec;
    const WindowSettings& settings = settings_;
    window_ = gtk_window_new(type);
    gtk_window_set_title(GTK_WINDOW(window_), spec.title.c_str());
    gtk_window_set_decorated(GTK_WINDOW(window_), spec.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window_), spec.resizable);
    gtk_window_set_keep_above(GTK_WINDOW(window_), spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), spec.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), spec.focused);
    gtk_window_set_focus_on_map(GTK_WINDOW(window_), spec.focused);
    if (settings.size) {
        gtk_window_set_default_size(GTK_WINDOW(window_), settings.size->first,
                                    settings.size->second);
    }
    if (settings.min_size)
        set_minimum(*settings.min_size);
    if (settings.centered)
        gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (spec.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
            gtk_widget_set_visual(window_, visual);
        }
        gtk_widget_set_app_paintable(window_, TRUE);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_, &clear);
    } else if (settings.background) {
        set_background(*settings.background);
    }
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy-event", G_CALLBACK(on_destroyed), this);
    g_signal_connect(window_, "map", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* me = static_cast<WebWindow*>(self);
                         if (me->callbacks_.on_mapped)
                             me->callbacks_.on_mapped(me->label_, true);
                     }),
                     this);
    g_signal_connect(window_, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* me = static_cast<WebWindow*>(self);
                         if (me->callbacks_.on_mapped)
                             me->callbacks_.on_mapped(me->label_, false);
                     }),
                     this);

    g_signal_connect(
        window_, "configure-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer self) -> gboolean {
            auto* me = static_cast<WebWindow*>(self);
            me->yield_minimum_to(event->width, event->height);
            // Moves arrive here too; only a new size is a resize.
            const std::pair size(event->width, event->height);
            if (size != me->size_ && me->callbacks_.on_resized) {
                me->size_ = size;
                me->callbacks_.on_resized(me->label_);
            }
            return FALSE;
        }),
        this);
    g_signal_connect(
        window_, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
            auto* me = static_cast<WebWindow*>(self);
            if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) && me->callbacks_.on_resized) {
                me->callbacks_.on_resized(me->label_);
            }
            return FALSE;
        }),
        this);
}

WebWindow::~WebWindow() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
        g_signal_handlers_disconnect_by_data(content_manager_, this);
        gtk_widget_destroy(window_);
    }
    if (content_manager_)
        g_object_unref(content_manager_);
}

void WebWindow::realize() {
    if (gtk_widget_get_realized(window_))
        return;
    gtk_widget_realize(window_);
    announce_initial_state(window_, settings_.spec);
}

void WebWindow::set_minimum(std::pair<int, int> size) {
    GdkGeometry geometry{};
    geometry.min_width = size.first;
    geometry.min_height = size.second;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    minimum_ = size;
}

void WebWindow::yield_minimum_to(int width, int height) {
    if (!settings_.min_size)
        return;
    // A tiling window manager (sway) sizes a window by its layout, below the minimum the
    // window asked for, and leaves GTK's renewed request for that minimum unanswered:
    // GTK then draws nothing more until the window's next resize, and a window tiled as
    // it maps stays blank. So the minimum gives way to the size the window manager
    // chose, and comes back once the window is that large again.
    const auto [min_width, min_height] = *settings_.min_size;
    const std::pair minimum(std::min(width, min_width), std::min(height, min_height));
    if (minimum != minimum_)
        set_minimum(minimum);
}

void WebWindow::make_unmanaged() {
    if (!frame_prompt_)
        frame_prompt_.emplace();
    if (gtk_widget_get_realized(window_)) {
        if (GdkWindow* gdk_window = gtk_widget_get_window(window_))
            gdk_window_set_override_redirect(gdk_window, TRUE);
        return;
    }
    // The X window must be created override-redirect: a Wayland compositor's window
    // manager for XWayland reads the flag once, when the window is created, and would
    // otherwise wait for a map request that never comes (weston then shows the window
    // nowhere, and gives it the focus). A popup is created so.
    g_object_ref(view_);
    gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
    build_window(GTK_WINDOW_POPUP);
    // Compositors that give an override-redirect window the keyboard when it maps
    // (wlroots ones) leave alone those of the kinds that never want it.
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_object_unref(view_);
}

void WebWindow::set_background(const GdkRGBA& colour) {
    if (settings_.spec.transparent || colour.alpha < 1)
        return;
    settings_.background = colour;
    // Before the web process has drawn its first frame the view draws nothing and the
    // window's own background shows; after it, the view's colour shows where the page
    // paints nothing. Both are the page's colour, so a window never flashes the desktop
    // theme's grey or white.
    webkit_web_view_set_background_color(view_, &colour);
    if (!background_style_) {
        background_style_.reset(gtk_css_provider_new());
        gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                       GTK_STYLE_PROVIDER(background_style_.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    const GCharPtr css(gdk_rgba_to_string(&colour));
    const std::string rule = std::string("window { background-color: ") + css.get() + "; }";
    gtk_css_provider_load_from_data(background_style_.get(), rule.c_str(), -1, nullptr);
}

bool WebWindow::paints_dark() const {
    return !settings_.spec.transparent && settings_.background &&
           is_dark_colour(*settings_.background);
}

void WebWindow::deliver(const std::string& event, const std::string& payload_json) {
    if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr) ||
        !g_utf8_validate(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr)) {
        return;
    }
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "event", "s", event.c_str());
    g_variant_dict_insert(&arguments, "payload", "s", payload_json.c_str());
    webkit_web_view_call_async_javascript_function(
        view_, kDeliverEventBody.data(), static_cast<gssize>(kDeliverEventBody.size()),
        g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            // A page without listeners or mid-reload simply misses the event.
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, &error);
            if (value)
                g_object_unref(value);
            if (error)
                g_error_free(error);
        },
        nullptr);
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
    auto* me = static_cast<WebWindow*>(self);
    me->callbacks_.on_page_message(me->label_, me->view_, value, reply);
    return TRUE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    // The windows show only the embedded pages: no navigation elsewhere, no new windows.
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* me = static_cast<WebWindow*>(self);
    if (event == WEBKIT_LOAD_COMMITTED && me->callbacks_.on_page_replaced) {
        me->callbacks_.on_page_replaced(me->label_);
    }
}

void WebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer) {
    // A crashed page would leave the window empty; the overlay above all must come back.
    webkit_web_view_reload(view);
}

gboolean WebWindow::on_pointer_leave(GtkWidget* view, GdkEventCrossing* event, gpointer) {
    // WebKit takes a leave for a move to where it happened. A window hidden or minimised
    // under the pointer hears of a leave at the pointer, which has not moved and is
    // still over the control it pressed: that control would stay hovered, and a window
    // brought back from the tray would show its Close button lit. Such a leave goes on
    // as one just outside the view, as the pointer is outside the window by then.
    GtkAllocation area{};
    gtk_widget_get_allocation(view, &area);
    const bool still_inside =
        event->x >= 0 && event->y >= 0 && event->x < area.width && event->y < area.height;
    if (!still_inside || event->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    GdkEvent* outside = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    outside->crossing.x_root -= event->x + 1;
    outside->crossing.y_root -= event->y + 1;
    outside->crossing.x = -1;
    outside->crossing.y = -1;
    gtk_widget_event(view, outside);
    gdk_event_free(outside);
    return TRUE;
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* me = static_cast<WebWindow*>(self);
    return me->callbacks_.on_close_request && me->callbacks_.on_close_request(me->label_);
}

gboolean WebWindow::on_destroyed(GtkWidget*, GdkEvent*, gpointer self) {
    auto* me = static_cast<WebWindow*>(self);
    // GTK would destroy the widget itself after this signal; the host owns it and
    // releases it instead.
    if (me->callbacks_.on_destroyed)
        me->callbacks_.on_destroyed(me->label_);
    return TRUE;
}

}  // namespace tarvex::gtk
