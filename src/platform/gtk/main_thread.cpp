#include "platform/gtk/main_thread.h"

#include <glib.h>

#include <memory>

namespace tarvex::gtk {

namespace {

void post(std::function<void()> work, int priority) {
    using Work = std::function<void()>;
    auto boxed = std::make_unique<Work>(std::move(work));
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed.release(), [](gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); });
}

}  // namespace

void post_to_main(std::function<void()> work) {
    post(std::move(work), G_PRIORITY_DEFAULT);
}

void post_to_main_first(std::function<void()> work) {
    post(std::move(work), G_PRIORITY_HIGH);
}

}  // namespace tarvex::gtk
