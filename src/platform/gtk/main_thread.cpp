/*
 * Hands work to the GLib main context as idle or timeout sources that run once each. The function
 * is boxed on the heap, and the source's destroy notify frees it whether it ran or the source was
 * removed unrun.
 */
#include "platform/gtk/main_thread.h"

#include <glib.h>

#include <memory>

namespace tarvex::gtk {

namespace {

using Work = std::function<void()>;

gboolean run_once(gpointer data) {
    (*static_cast<Work*>(data))();
    // Removing the source after one run keeps each piece of work to a single call.
    return G_SOURCE_REMOVE;
}

void free_work(gpointer data) {
    // Takes ownership back, so the function is deleted when the source goes.
    std::unique_ptr<Work>(static_cast<Work*>(data));
}

void post(Work work, int priority) {
    g_idle_add_full(priority, run_once, std::make_unique<Work>(std::move(work)).release(),
                    free_work);
}

}  // namespace

void post_to_main(std::function<void()> work) {
    post(std::move(work), G_PRIORITY_DEFAULT);
}

void post_to_main_first(std::function<void()> work) {
    post(std::move(work), G_PRIORITY_HIGH);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_once,
                       std::make_unique<Work>(std::move(work)).release(), free_work);
}

}  // namespace tarvex::gtk
