// Three windows showing one line of text each, in one web process, with all of WebKit's
// defaults: what any program of three web windows costs on this machine. The host
// benchmark measures it beside the program, as the floor its memory figures stand on.
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebView* first = nullptr;
    for (int window = 0; window < 3; ++window) {
        GtkWidget* frame = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(frame), 400, 300);
        GtkWidget* view =
            first ? webkit_web_view_new_with_related_view(first) : webkit_web_view_new();
        if (!first)
            first = WEBKIT_WEB_VIEW(view);
        gtk_container_add(GTK_CONTAINER(frame), view);
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>Hello</p>", nullptr);
        gtk_widget_show_all(frame);
    }
    gtk_main();
}
