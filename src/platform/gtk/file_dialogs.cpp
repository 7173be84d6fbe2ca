#include "platform/gtk/file_dialogs.h"

#include <future>
#include <memory>
#include <optional>

#include "platform/gtk/dialog_theme.h"
#include "platform/gtk/file_filter.h"
#include "platform/gtk/main_thread.h"

namespace tarvex::gtk {
namespace {

using Choice = std::optional<std::filesystem::path>;

// Longer than the chooser's own wait after a typed location.
constexpr guint kReleaseDelayMs = 1000;

struct PendingDialog {
    GtkFileChooserNative* dialog = nullptr;
    std::promise<Choice> choice;
    // Dark over a dark window while it is shown, as a user of that window expects.
    std::optional<DialogTheme> theme;
};

// Ctrl+L in GTK's own chooser (shown where no desktop portal stands in for it) opens the
// location entry in a bar that slides in, and in "Recent" that bar is still closed: the
// entry takes the focus before it is realized, and the keys that follow (the release of
// Ctrl+L, the first letters of a path typed quickly) reach a widget that cannot take
// events, which GTK refuses with a critical warning and drops. Realized before the window
// hands a key to it, the entry takes every key.
gboolean realize_focus_for_key(GtkWidget* window, GdkEventKey*, gpointer) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (focus && !gtk_widget_get_realized(focus))
        gtk_widget_realize(focus);
    return GDK_EVENT_PROPAGATE;
}

// The chooser a native dialog shows in-process is one of GTK's top-level windows.
void realize_focus_in_shown_choosers() {
    static constexpr const char* kWatched = "tarvex-realizes-focus";
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        GObject* window = G_OBJECT(item->data);
        if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || g_object_get_data(window, kWatched))
            continue;
        g_object_set_data(window, kWatched, GINT_TO_POINTER(1));
        for (const char* signal : {"key-press-event", "key-release-event"})
            g_signal_connect(window, signal, G_CALLBACK(realize_focus_for_key), nullptr);
    }
    g_list_free(toplevels);
}

}  // namespace

std::optional<std::filesystem::path> GtkFileDialogs::open_file(std::string_view window_label,
                                                               std::string_view title,
                                                               const FileFilter& filter) {
    return choose(std::string(window_label), std::string(title), filter, std::nullopt);
}

std::optional<std::filesystem::path> GtkFileDialogs::save_file(std::string_view window_label,
                                                               std::string_view title,
                                                               const FileFilter& filter,
                                                               std::string_view suggested_name) {
    return choose(std::string(window_label), std::string(title), filter,
                  std::string(suggested_name));
}

Choice GtkFileDialogs::choose(std::string window_label, std::string title, const FileFilter& filter,
                              std::optional<std::string> suggested_name) {
    auto pending = std::make_shared<PendingDialog>();
    std::future<Choice> chosen = pending->choice.get_future();
    post_to_main([this, pending, label = std::move(window_label), title = std::move(title), filter,
                  suggested = std::move(suggested_name)] {
        WebWindow* owner = host_.find_window(label);
        const bool saving = suggested.has_value();
        pending->dialog = gtk_file_chooser_native_new(
            title.c_str(), owner ? owner->window() : nullptr,
            saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog);
        gtk_file_chooser_add_filter(chooser, new_file_filter(filter));
        if (saving) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            gtk_file_chooser_set_current_name(chooser, suggested->c_str());
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog), TRUE);
        if (owner)
            pending->theme.emplace(owner->paints_dark());
        // The callback owns one reference to the pending choice until it answers.
        auto* owned = std::make_unique<std::shared_ptr<PendingDialog>>(pending).release();
        g_signal_connect(
            pending->dialog, "response",
            G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                std::unique_ptr<std::shared_ptr<PendingDialog>> self(
                    static_cast<std::shared_ptr<PendingDialog>*>(data));
                Choice choice;
                if (response == GTK_RESPONSE_ACCEPT) {
                    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                        choice = std::filesystem::path(file);
                        g_free(file);
                    }
                }
                (*self)->theme.reset();
                (*self)->choice.set_value(std::move(choice));
                // GTK's own chooser acts on a location typed into it 300 ms after the last
                // key, and its timer outlives a chooser destroyed meanwhile, which it would
                // then search for its file list. Hidden already, the dialog is kept until
                // that timer has run.
                g_timeout_add(
                    kReleaseDelayMs,
                    +[](gpointer closed) {
                        g_object_unref(closed);
                        return G_SOURCE_REMOVE;
                    },
                    dialog);
            }),
            owned);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
        realize_focus_in_shown_choosers();
    });
    return chosen.get();
}

}  // namespace tarvex::gtk
