/*
 * Registers the operations pages call on their window: title-bar actions, background, cutting to
 * the drawn area, and the tray state. Most go through on_own_window, which resolves the calling
 * window from the invocation's label at call time, so each action gets a live WebWindow or the
 * call fails. Operations that report nothing answer null. Close defers its work with host.post so
 * that the answer is sent before the window can go.
 */
#include "platform/gtk/window_operations.h"

namespace tarvex::gtk {
namespace {

using WindowAction = std::function<CommandResult(WebWindow&)>;

// The window is looked up on each call, not at registration, so a window closed in between yields
// a CommandError instead of a dangling reference. host is captured by reference and must outlive
// the returned body.
CommandBody on_own_window(GtkHost& host, WindowAction action) {
    return [&host, action = std::move(action)](const Invocation& call) -> CommandResult {
        WebWindow* window = host.find_window(call.window_label);
        if (!window)
            return CommandError{"no window labelled `" + call.window_label + "`"};
        return action(*window);
    };
}

// JSON null, the answer of every operation here that has no value to report.
CommandResult done() {
    return Json(nullptr);
}

void start_move_drag(WebWindow& window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.window()));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    // With no seat or no pointer device, no drag starts, and the operation still answers null.
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return;
    // The press that started the drag went to the page, so the pointer is where the
    // window manager's move begins.
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Button 1 is given as the pressed button, and the drag starts from the pointer's current
    // screen position.
    gtk_window_begin_move_drag(window.window(), 1, x, y, GDK_CURRENT_TIME);
}

}  // namespace

void register_window_operations(HostOperations& operations, GtkHost& host) {
    operations.add_at_once("host.window.is_maximized", OperationGroup::windows,
                           on_own_window(host, [](WebWindow& window) -> CommandResult {
                               return Json(gtk_window_is_maximized(window.window()) != FALSE);
                           }));
    operations.add_at_once("host.window.minimize", OperationGroup::windows,
                           on_own_window(host, [](WebWindow& window) {
                               gtk_window_iconify(window.window());
                               return done();
                           }));
    operations.add_at_once("host.window.toggle_maximize", OperationGroup::windows,
                           on_own_window(host, [](WebWindow& window) {
                               // Each call flips the state: a maximized window is restored, and
                               // any other window is maximized.
                               if (gtk_window_is_maximized(window.window()))
                                   gtk_window_unmaximize(window.window());
                               else
                                   gtk_window_maximize(window.window());
                               return done();
                           }));
    operations.add_at_once("host.window.close", OperationGroup::windows,
                           on_own_window(host, [&host](WebWindow& window) {
                               // After the answer: the close may destroy the window.
                               host.post([&host, label = window.label()] {
                                   if (WebWindow* target = host.find_window(label))
                                       gtk_window_close(target->window());
                               });
                               return done();
                           }));
    operations.add_at_once(
        "host.window.set_background", OperationGroup::windows,
        [&host](const Invocation& call) -> CommandResult {
            // A returned text is the failure and becomes the call's error. The colour is not
            // checked here.
            if (auto error = host.set_page_background(call.window_label, arg_string(call, "color")))
                return CommandError{*error};
            return done();
        });
    operations.add_at_once("host.window.cut", OperationGroup::drawing,
                           [&host](const Invocation& call) -> CommandResult {
                               return Json(host.window_cut(call.window_label));
                           });
    operations.add_at_once("host.window.cut_to", OperationGroup::drawing,
                           [&host](const Invocation& call) -> CommandResult {
                               const Json* numbers = arg_value(call, "rects");
                               std::string error;
                               const auto drawn =
                                   numbers ? read_pixel_rects(*numbers, error) : std::nullopt;
                               if (!drawn)
                                   return CommandError{numbers ? error : "missing `rects`"};
                               // show_drawn returns a failure text or nothing, mirroring
                               // set_page_background.
                               if (auto failed = host.show_drawn(call.window_label, *drawn))
                                   return CommandError{*failed};
                               return done();
                           });
    operations.add_at_once(
        "host.tray.shown", OperationGroup::windows,
        [&host](const Invocation&) -> CommandResult { return Json(host.tray_shown()); });
    operations.add_at_once("host.window.start_dragging", OperationGroup::windows,
                           on_own_window(host, [](WebWindow& window) {
                               start_move_drag(window);
                               return done();
                           }));
}

}  // namespace tarvex::gtk
