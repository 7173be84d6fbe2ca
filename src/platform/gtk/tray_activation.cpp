/*
 * Installs a filter on a GDBus connection that takes incoming StatusNotifierItem Activate and
 * ContextMenu method calls and answers them on GDBus's thread. It then posts the matching handler
 * to the event-loop thread. A shared Receiver carries the handlers and a gone flag. The filter's
 * user data is a heap copy of that pointer, deleted by the filter's destroy notify, and every
 * posted call holds its own copy. The destructor sets gone and removes the filter, so calls still
 * queued do nothing.
 */
#include "platform/gtk/tray_activation.h"

#include "platform/gtk/main_thread.h"

namespace tarvex::gtk {

struct TrayActivation::Receiver {
    Handlers handlers;
    bool gone = false;  // event-loop thread only
};

TrayActivation::TrayActivation(GDBusConnection* bus, Handlers handlers)
    : bus_(bus), receiver_(std::make_shared<Receiver>(Receiver{std::move(handlers)})) {
    // With a null bus nothing is installed, filter_ stays 0, and the destructor skips the removal.
    if (!bus_)
        return;
    // Held until the destructor, which removes the filter from this same connection.
    g_object_ref(bus_);
    // Runs on GDBus's own thread, for every message of the connection; a message it
    // takes is answered there and goes no further.
    filter_ = g_dbus_connection_add_filter(
        bus_,
        +[](GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
            gpointer data) -> GDBusMessage* {
            // Outgoing traffic, signals, replies and calls to other interfaces are returned
            // unchanged for normal dispatch.
            const auto type = g_dbus_message_get_message_type(message);
            if (!incoming || type != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
                g_strcmp0(g_dbus_message_get_interface(message), "org.kde.StatusNotifierItem") != 0)
                return message;
            const char* member = g_dbus_message_get_member(message);
            const bool activate = g_strcmp0(member, "Activate") == 0;
            if (!activate && g_strcmp0(member, "ContextMenu") != 0)
                return message;
            // They stay 0,0 when the body is missing or is not two int32s; only the ContextMenu
            // handler uses them.
            gint32 x = 0;
            gint32 y = 0;
            if (GVariant* body = g_dbus_message_get_body(message);
                body && g_variant_is_of_type(body, G_VARIANT_TYPE("(ii)")))
                g_variant_get(body, "(ii)", &x, &y);
            // An empty method return tells the host the call succeeded. Because the filter returns
            // nullptr, GDBus treats the message as consumed, and the filter drops the message's
            // reference itself.
            GDBusMessage* reply = g_dbus_message_new_method_reply(message);
            g_dbus_connection_send_message(connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                           nullptr, nullptr);
            g_object_unref(reply);
            g_object_unref(message);
            // The copy travels with the posted call, so Receiver stays alive until that call runs,
            // even after TrayActivation is gone.
            const std::shared_ptr<Receiver> receiver =
                *static_cast<std::shared_ptr<Receiver>*>(data);
            post_to_main([receiver, activate, x, y] {
                if (receiver->gone)
                    return;
                if (activate && receiver->handlers.activate)
                    receiver->handlers.activate();
                else if (!activate && receiver->handlers.context_menu)
                    receiver->handlers.context_menu(x, y);
            });
            return nullptr;
        },
        new std::shared_ptr<Receiver>(receiver_),
        +[](gpointer data) { delete static_cast<std::shared_ptr<Receiver>*>(data); });
}

TrayActivation::~TrayActivation() {
    // Set on the event-loop thread, where posted calls also read it, before the filter is removed.
    receiver_->gone = true;
    if (bus_) {
        g_dbus_connection_remove_filter(bus_, filter_);
        g_object_unref(bus_);
    }
}

}  // namespace tarvex::gtk
