/*
 * Runs a line-based JSON control channel for tests, over a Unix socket named by
 * TARVEX_AUTOMATION_SOCKET. Only peers running as this process's user get a Session. Each Session
 * loops through read_next, handle and answer: answer writes one reply line and only then starts
 * the next read, so a session handles one request at a time, in order. handle dispatches on "op"
 * to evaluate or preload scripts, read GTK tooltips, drive the tray callbacks, list, open or close
 * windows, and report event and draw timings. The host's event observers and per-view draw
 * handlers fill the Channel's records under events_mutex.
 */
#include "platform/gtk/automation.h"

#include "host/page_call_bound.h"
#include "platform/gtk/page_script.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <list>
#include <map>
#include <mutex>

namespace tarvex::gtk {
namespace {

struct Channel;

// One client connection; kept until the process ends, so late callbacks stay valid.
struct Session {
    Channel* channel;
    GSocketConnection* connection;
    GDataInputStream* input;
    // Set when a reply cannot be written or the input ends; from then on answer drops replies and
    // no further read is started.
    bool closed = false;
};

struct Channel {
    GtkHost& host;
    AutomationExtension extension;
    GSocketService* service = nullptr;
    // A list keeps each Session at a fixed address as more are added; the async callbacks hold raw
    // pointers to them, and entries are never removed.
    std::list<Session> sessions;
    // Taken by the host's event observers, by the draw handlers, and by the "events" and "times"
    // ops around every read or write of the records below.
    std::mutex events_mutex;
    // Never cleared: each "events" reply carries the whole history since the channel started.
    std::vector<std::string> sent_events;  // names, in the order they were sent
    // Times in milliseconds since the epoch, for benchmarks that follow an edit from
    // page to page and on to the screen.
    std::map<std::string, double> sent_at;                // by event, the last send
    std::map<std::string, double> delivered_at;           // by event, the last hand-over to a page
    // Emptied by each "times" read; sent_at and delivered_at instead keep only the latest time for
    // each event.
    std::map<std::string, std::vector<double>> drawn_at;  // by window, since the last read
};

double epoch_ms() {
    // g_get_real_time counts microseconds, so dividing by 1000 gives milliseconds with a fraction:
    // 2,500 µs becomes 2.5 ms.
    return static_cast<double>(g_get_real_time()) / 1000.0;
}

// What a followed view's draw handler needs; lives as long as the process.
struct DrawWatch {
    Channel* channel;
    std::string label;
};

// Each drawn frame of a window's view is noted once its drawing is done; a draw of the
// program's own comes after WebKit's.
void follow_draws(Channel& channel, WebWindow& window) {
    // This key, set on the view, marks it as followed, so repeated "times" requests connect just
    // one handler per view.
    constexpr const char* kFollowed = "tarvex-automation-draws";
    GObject* view = G_OBJECT(window.view());
    if (g_object_get_data(view, kFollowed))
        return;
    // Static so that each DrawWatch keeps its address for as long as its handler stays connected,
    // which is the life of the process.
    static std::list<DrawWatch> watches;
    DrawWatch& watch = watches.emplace_back(&channel, window.label());
    g_object_set_data(view, kFollowed, &watch);
    // Connected after the default handlers, so the time is taken once WebKit's drawing is done.
    // Returning FALSE lets the draw go on to any further handlers.
    g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                               auto& watch = *static_cast<DrawWatch*>(data);
                               std::lock_guard lock(watch.channel->events_mutex);
                               auto& times = watch.channel->drawn_at[watch.label];
                               // A reader that never comes back holds a bounded list.
                               if (times.size() < 1000)
                                   times.push_back(epoch_ms());
                               return FALSE;
                           }),
                           &watch);
}

void read_next(Session& session);

void answer(Session& session, const Json& reply) {
    if (session.closed)
        return;
    // An indent of -1 gives one compact line, and replace swaps invalid UTF-8 for a replacement
    // character instead of throwing. The newline ends the reply for the client.
    const std::string line = reply.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(session.connection));
    // The write blocks until the whole line is out. If it fails, the session is marked closed and
    // no further read is started.
    if (!g_output_stream_write_all(output, line.data(), line.size(), nullptr, nullptr, nullptr)) {
        session.closed = true;
        return;
    }
    // Reading the next request only after replying is what keeps each session to one request at a
    // time.
    read_next(session);
}

Json ok(Json value) {
    return Json{{"ok", true}, {"value", std::move(value)}};
}
Json failed(std::string message) {
    return Json{{"ok", false}, {"error", std::move(message)}};
}

void evaluate(Session& session, WebWindow& window, const std::string& script) {
    // The script runs as the body of an async function. The reply comes later, from the callback,
    // which can rely on the Session pointer because sessions are never removed.
    webkit_web_view_call_async_javascript_function(
        window.view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto& session = *static_cast<Session*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, &error);
            if (!value) {
                answer(session, failed(error ? error->message : "the script failed"));
                if (error)
                    g_error_free(error);
                return;
            }
            // A result that yields no JSON text, or text that does not parse, is still answered as
            // success with a null value.
            Json reply = ok(nullptr);
            if (char* text = jsc_value_to_json(value, 0)) {
                auto parsed = parse_json_document(text);
                if (auto* document = std::get_if<JsonDocument>(&parsed)) {
                    reply = ok(std::move(document->value));
                }
                g_free(text);
            }
            g_object_unref(value);
            answer(session, reply);
        },
        &session);
}

// Puts `script` before the page interface object at every load of the window from now
// on, so that a stand-in defined there keeps the page from the host's own (the object
// steps aside for one already defined); then loads the page again.
void preload(WebWindow& window, const std::string& script) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.view());
    // All of the view's scripts are removed first, so each preload replaces the last one instead
    // of stacking up. The page interface script is then added back after the new one.
    webkit_user_content_manager_remove_all_scripts(manager);
    const std::string interface_script = page_interface_script(
        page_call_bound(window.label()), page_call_too_large_message(window.label()));
    // The given script goes first. Both scripts run at document start in the top frame, so
    // whatever the first one defines is already there when the interface script runs.
    for (const std::string& source : {script, interface_script}) {
        WebKitUserScript* user_script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, user_script);
        webkit_user_script_unref(user_script);
    }
    // Reloading makes the current page pick up the scripts; on their own they would act only on
    // later loads.
    webkit_web_view_reload(window.view());
}

// The text of the first label in a widget tree, internal children included.
std::string label_text(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    std::string text;
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer data) {
                auto& found = *static_cast<std::string*>(data);
                // Children are searched depth-first, and only the first non-empty text is kept; a
                // label with empty text does not stop the search.
                if (found.empty())
                    found = label_text(child);
            },
            &text);
    }
    return text;
}

// The tooltip GTK shows for the window's view, where it stands in the view's coordinates,
// or null while none shows. GTK draws it in a window of its own, over the page and apart
// from it: the page cannot see it.
Json shown_tooltip(WebWindow& window) {
    GtkWidget* view = GTK_WIDGET(window.view());
    GtkWidget* toplevel = gtk_widget_get_toplevel(view);
    GdkWindow* toplevel_window = gtk_widget_get_window(toplevel);
    int view_x = 0;
    int view_y = 0;
    // The view's offset within its toplevel is needed to turn screen positions into view
    // positions. Without it the answer is null.
    if (!toplevel_window ||
        !gtk_widget_translate_coordinates(view, toplevel, 0, 0, &view_x, &view_y))
        return nullptr;
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(toplevel_window, &origin_x, &origin_y);
    Json found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item && found.is_null(); item = item->next) {
        GtkWindow* candidate = GTK_WINDOW(item->data);
        GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(candidate));
        // Only mapped windows with the tooltip type hint count. The loop stops at the first match.
        if (!drawn || !gtk_widget_get_mapped(GTK_WIDGET(candidate)) ||
            gtk_window_get_type_hint(candidate) != GDK_WINDOW_TYPE_HINT_TOOLTIP)
            continue;
        GtkWindow* owner = gtk_window_get_transient_for(candidate);
        // A tooltip window that is transient for another toplevel is skipped; one with no owner is
        // accepted.
        if (owner && GTK_WIDGET(owner) != toplevel)
            continue;
        int x = 0;
        int y = 0;
        gdk_window_get_origin(drawn, &x, &y);
        // The tooltip's screen origin minus the toplevel's origin and the view's offset. A tooltip
        // at screen (500, 300), a toplevel at (400, 200) and a view offset of (0, 40) give left
        // 100 and top 60.
        const int left = x - origin_x - view_x;
        const int top = y - origin_y - view_y;
        found = Json{{"text", label_text(GTK_WIDGET(candidate))},
                     {"left", left},
                     {"top", top},
                     {"right", left + gdk_window_get_width(drawn)},
                     {"bottom", top + gdk_window_get_height(drawn)}};
    }
    g_list_free(windows);
    return found;
}

void handle(Session& session, const std::string& line) {
    GtkHost& host = session.channel->host;
    auto parsed = parse_json_document(line);
    if (!std::holds_alternative<JsonDocument>(parsed))
        return answer(session, failed("not JSON"));
    const Json request = std::get<JsonDocument>(parsed).value;
    // A missing op reads as "", which falls through to the extension and then to "unknown op ".
    const std::string op = request.value("op", "");
    const std::string label = request.value("window", "");

    if (op == "eval") {
        WebWindow* window = host.find_window(label);
        if (!window)
            return answer(session, failed("no window " + label));
        // evaluate answers from its own callback, so nothing is answered here.
        return evaluate(session, *window, request.value("script", ""));
    }
    if (op == "preload" || op == "tooltip") {
        WebWindow* window = host.find_window(label);
        if (!window)
            return answer(session, failed("no window " + label));
        if (op == "tooltip")
            return answer(session, ok(shown_tooltip(*window)));
        preload(*window, request.value("script", ""));
        return answer(session, ok(nullptr));
    }
    if (op == "tray-menu" || op == "tray-icon") {
        if (!host.tray())
            return answer(session, failed("no tray icon"));
        const TraySpec& spec = host.tray()->spec();
        if (op == "tray-menu") {
            // Calls the tray's menu callback directly, as if the item had been chosen; a missing
            // id is passed as "".
            spec.on_menu(request.value("id", ""));
        } else {
            const std::string kind = request.value("kind", "click");
            const std::string button = request.value("button", "left");
            // An unknown kind counts as a click and an unknown button as left; released defaults
            // to true.
            TrayIconEvent event{kind == "double_click" ? TrayIconEvent::Kind::double_click
                                                       : TrayIconEvent::Kind::click,
                                button == "right"    ? MouseButton::right
                                : button == "middle" ? MouseButton::middle
                                                     : MouseButton::left,
                                request.value("released", true)};
            spec.on_icon(event);
        }
        return answer(session, ok(nullptr));
    }
    if (op == "close") {
        WebWindow* window = host.find_window(label);
        if (!window)
            return answer(session, failed("no window " + label));
        // This sends a close request, as the user closing the window would, so the window's close
        // handling runs, unlike destroy_window.
        gtk_window_close(window->window());
        return answer(session, ok(nullptr));
    }
    if (op == "windows") {
        Json list = Json::array();
        // Only these three labels are checked; windows under any other label are not listed.
        for (const char* name : {"main", "overlay", "arcade"}) {
            if (!host.find_window(name))
                continue;
            auto handle = host.native_handle(name);
            list.push_back({{"label", name},
                            {"handle", std::holds_alternative<WindowHandle>(handle)
                                           ? std::get<WindowHandle>(handle)
                                           : 0},
                            {"visible", host.visibility(name) == WindowVisibility::visible}});
        }
        return answer(session, ok(std::move(list)));
    }
    if (op == "events") {
        std::lock_guard lock(session.channel->events_mutex);
        return answer(session, ok(session.channel->sent_events));
    }
    if (op == "times") {
        // Draws are followed from the first "times" request on, and only for windows open at that
        // moment; earlier draws are not recorded.
        for (const char* name : {"main", "overlay", "arcade"}) {
            if (WebWindow* window = host.find_window(name))
                follow_draws(*session.channel, *window);
        }
        Channel& channel = *session.channel;
        Json times;
        {
            std::lock_guard lock(channel.events_mutex);
            times = Json{{"sent", channel.sent_at},
                         {"delivered", channel.delivered_at},
                         {"drawn", channel.drawn_at}};
            channel.drawn_at.clear();
        }
        return answer(session, ok(std::move(times)));
    }
    if (op == "open-window") {
        // The other fields keep WindowSpec's defaults. The page defaults to index.html and the
        // title is the label.
        WindowSpec spec;
        spec.label = label;
        spec.page = request.value("page", "index.html");
        spec.title = label;
        if (auto error = host.create_window(spec))
            return answer(session, failed(*error));
        return answer(session, ok(nullptr));
    }
    // Ops not known here go to the extension; a nullopt from it leaves the op unknown.
    if (session.channel->extension) {
        if (auto value = session.channel->extension(request))
            return answer(session, ok(*value));
    }
    answer(session, failed("unknown op " + op));
}

void read_next(Session& session) {
    g_data_input_stream_read_line_async(
        session.input, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* stream, GAsyncResult* result, gpointer data) {
            auto& session = *static_cast<Session*>(data);
            gsize length = 0;
            char* line = g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(stream),
                                                                   result, &length, nullptr);
            // A null line means end of stream, a read error or invalid UTF-8. The session is
            // closed but stays in the list.
            if (!line) {
                session.closed = true;
                g_io_stream_close(G_IO_STREAM(session.connection), nullptr, nullptr);
                return;
            }
            // length does not count the line ending, which the stream strips.
            const std::string text(line, length);
            g_free(line);
            handle(session, text);
        },
        &session);
}

// Whether the peer runs as this process's user; the channel drives everything.
bool same_user(GSocketConnection* connection) {
    GError* error = nullptr;
    // On a Unix socket these are the credentials of the connected peer.
    GCredentials* credentials =
        g_socket_get_credentials(g_socket_connection_get_socket(connection), &error);
    if (!credentials) {
        g_clear_error(&error);
        return false;
    }
    const uid_t peer = g_credentials_get_unix_user(credentials, nullptr);
    g_object_unref(credentials);
    return peer == ::getuid();
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    if (!same_user(connection)) {
        // Returning TRUE marks the connection as handled, so no other incoming handler sees it.
        g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
        return TRUE;
    }
    auto& channel = *static_cast<Channel*>(data);
    GInputStream* input = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    // The extra reference keeps the connection alive after this handler returns; the data stream
    // reads lines from its input.
    channel.sessions.push_back(Session{&channel, G_SOCKET_CONNECTION(g_object_ref(connection)),
                                       g_data_input_stream_new(input)});
    read_next(channel.sessions.back());
    return TRUE;
}

}  // namespace

bool start_automation_channel(GtkHost& host, AutomationExtension extension) {
    const char* path = std::getenv("TARVEX_AUTOMATION_SOCKET");
    // With no socket named, no channel is started; this is not a failure.
    if (!path || !*path)
        return true;
    // Lives as long as the process, like the host it serves.
    static std::list<Channel> channels;
    Channel& channel = channels.emplace_back(host, std::move(extension));
    host.observe_sent_events([&channel](std::string_view event) {
        std::lock_guard lock(channel.events_mutex);
        channel.sent_events.emplace_back(event);
        channel.sent_at[std::string(event)] = epoch_ms();
    });
    host.observe_delivered_events([&channel](std::string_view, std::string_view event) {
        std::lock_guard lock(channel.events_mutex);
        channel.delivered_at[std::string(event)] = epoch_ms();
    });
    channel.service = g_socket_service_new();
    ::unlink(path);  // left by an earlier run of the tests
    GSocketAddress* address = g_unix_socket_address_new(path);
    GError* error = nullptr;
    const bool listening = g_socket_listener_add_address(
        G_SOCKET_LISTENER(channel.service), address, G_SOCKET_TYPE_STREAM,
        G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
    g_object_unref(address);
    if (!listening) {
        g_error_free(error);
        return false;
    }
    // Before anything is served: only this user may even connect.
    if (::chmod(path, 0600) != 0)
        return false;
    g_signal_connect(channel.service, "incoming", G_CALLBACK(on_incoming), &channel);
    g_socket_service_start(channel.service);
    return true;
}

}  // namespace tarvex::gtk
