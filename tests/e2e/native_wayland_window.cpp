// A native Wayland window for the desktop tests: a GTK window on GTK's Wayland backend,
// which an X11 program cannot see. It fills the screen, prints "focused" when it has the
// keyboard, "entered" when the pointer comes in and "pressed" for every mouse button
// pressed on it, and stays open until standard input closes.
//   NativeWaylandWindow --title T
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string title = "native window";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--title")
            title = argv[i + 1];
    }
    gdk_set_allowed_backends("wayland");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_ENTER_NOTIFY_MASK);
    g_signal_connect(window, "enter-notify-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         say("entered");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         say("pressed");
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                         say("focused");
                         return FALSE;
                     }),
                     nullptr);
    gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_widget_show_all(window);

    // Ends with the test: its end of standard input closes.
    GIOChannel* input = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(
        input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        +[](GIOChannel* channel, GIOCondition, gpointer) -> gboolean {
            gchar buffer[64];
            gsize got = 0;
            const GIOStatus status =
                g_io_channel_read_chars(channel, buffer, sizeof buffer, &got, nullptr);
            if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
                gtk_main_quit();
                return FALSE;
            }
            return TRUE;
        },
        nullptr);
    gtk_main();
    return 0;
}
