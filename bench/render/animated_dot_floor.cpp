// The floor under the overlay's frame cost: a bare WebKit program showing a 512 x 512
// transparent window whose page turns one dot through the rainbow in every animation
// frame, drawn by the given pipeline. On SIGUSR2 it writes the number of frames its
// page has drawn so far into the file given.
//   animated_dot_floor composited|direct <count file>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/web_tuning.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html><body style="margin:0;background:transparent">
<canvas id="dot" width="512" height="512"></canvas>
<script>
  window.frames_drawn = 0;
  const ctx = document.getElementById("dot").getContext("2d", { willReadFrequently: true });
  const frame = (time) => {
    window.frames_drawn++;
    ctx.clearRect(248, 248, 16, 16);
    ctx.fillStyle = `hsl(${(time / 8) % 360} 100% 50%)`;
    ctx.beginPath();
    ctx.arc(256, 256, 6, 0, 2 * Math.PI);
    ctx.fill();
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
</script></body></html>)HTML";

struct Floor {
    WebKitWebView* view;
    std::string count_file;
};

void write_count(GObject* view, GAsyncResult* result, gpointer data) {
    const auto* floor = static_cast<const Floor*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    const long frames = value && jsc_value_is_number(value) ? jsc_value_to_int32(value) : -1;
    if (value)
        g_object_unref(value);
    const std::string partial = floor->count_file + ".partial";
    std::ofstream(partial) << frames << '\n';
    std::rename(partial.c_str(), floor->count_file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A request that comes before the page can answer is dropped, not fatal. (SIGUSR1 is
    // JavaScriptCore's own.)
    std::signal(SIGUSR2, SIG_IGN);
    gtk_init(&argc, &argv);
    if (argc != 3 ||
        (std::string_view(argv[1]) != "composited" && std::string_view(argv[1]) != "direct")) {
        std::fprintf(stderr, "usage: animated_dot_floor composited|direct <count file>\n");
        return 2;
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(
        settings, std::string_view(argv[1]) == "composited"
                      ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                      : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    tarvex::gtk::composite_damage_only(settings);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 512, 512);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);

    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    webkit_web_view_set_settings(view, settings);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, kPage, nullptr);
    gtk_widget_show_all(window);

    Floor floor{view, argv[2]};
    g_unix_signal_add(
        SIGUSR2,
        [](gpointer data) -> gboolean {
            auto* floor = static_cast<Floor*>(data);
            webkit_web_view_evaluate_javascript(floor->view, "window.frames_drawn", -1, nullptr,
                                                nullptr, nullptr, write_count, floor);
            return G_SOURCE_CONTINUE;
        },
        &floor);
    gtk_main();
}
