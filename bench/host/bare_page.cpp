/*
 * Opens a GTK window holding a WebKit view that draws without hardware acceleration, loads the
 * given HTML and runs the GTK main loop. Each non-empty title the page sets is printed with the
 * window size and the caller's label, until the title "done" ends the loop.
 */
#include "bare_page.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

namespace tarvex::bench {
namespace {

void on_title(WebKitWebView* view, GParamSpec*, gpointer what) {
    const char* title = webkit_web_view_get_title(view);
    if (!title || !*title)
        return;
    // "done" is not printed; quitting here makes gtk_main return, and with it run_bare_page.
    if (std::string_view(title) == "done") {
        gtk_main_quit();
        return;
    }
    std::printf("bare WebKit page, %d x %d, software drawn%s: %s\n", kBarePageWidth,
                kBarePageHeight, static_cast<const char*>(what), title);
    // Flushed so each title shows at once even when output is piped.
    std::fflush(stdout);
}

}  // namespace

void run_bare_page(int& argc, char**& argv, const char* html, const char* what) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kBarePageWidth, kBarePageHeight);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
    g_object_unref(settings);
    // `what` is handed over as the handler's user data, so it must stay valid until the main loop
    // ends.
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), const_cast<char*>(what));
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
}

}  // namespace tarvex::bench
