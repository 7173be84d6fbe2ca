#include "platform/gtk/clipboard_operations.h"

#include <gtk/gtk.h>

#include <memory>

namespace tarvex::gtk {

void register_clipboard_operations(HostOperations& operations) {
    // A web page may read the clipboard only when the page itself wrote it; text another
    // program copied reaches the page through GTK, which asks that program for it. GTK
    // answers on the event-loop thread, after a round trip to the owner.
    operations.add("host.clipboard.read_text", OperationGroup::clipboard,
                   [](const Invocation&, Respond respond) {
                       GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
                       gtk_clipboard_request_text(
                           clipboard,
                           [](GtkClipboard*, const gchar* text, gpointer data) {
                               const std::unique_ptr<Respond> answer(static_cast<Respond*>(data));
                               if (text)
                                   (*answer)(Json(std::string(text)));
                               else
                                   (*answer)(CommandError{"the clipboard holds no text"});
                           },
                           std::make_unique<Respond>(std::move(respond)).release());
                   });
}

}  // namespace tarvex::gtk
