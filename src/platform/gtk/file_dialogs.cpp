#include "platform/gtk/file_dialogs.h"

#include <future>
#include <memory>

#include "platform/gtk/file_filter.h"
#include "platform/gtk/main_thread.h"

namespace tarvex::gtk {
namespace {

using Choice = std::optional<std::filesystem::path>;

struct PendingDialog {
    GtkFileChooserNative* dialog = nullptr;
    std::promise<Choice> choice;
};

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
                (*self)->choice.set_value(std::move(choice));
                g_object_unref(dialog);
            }),
            owned);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
    });
    return chosen.get();
}

}  // namespace tarvex::gtk
