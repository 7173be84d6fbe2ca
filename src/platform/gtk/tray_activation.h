#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

namespace tarvex::gtk {

// Answers the clicks a StatusNotifier host reports with methods that libayatana-
// appindicator's item leaves out: Activate (the left button, on most hosts) and
// ContextMenu (the right button, on hosts that draw no menu of their own, as swaybar).
// Unanswered, such a host logs an error and the click does nothing. The calls are
// taken off the bus connection the item is exported on, before the library's object
// would refuse them, and handed to the event-loop thread.
class TrayActivation {
  public:
    struct Handlers {
        std::function<void()> activate;
        // Where the host asks for the menu, in screen pixels.
        std::function<void(int x, int y)> context_menu;
    };

    TrayActivation(GDBusConnection* bus, Handlers handlers);
    ~TrayActivation();
    TrayActivation(const TrayActivation&) = delete;
    TrayActivation& operator=(const TrayActivation&) = delete;

  private:
    struct Receiver;

    GDBusConnection* bus_;
    guint filter_ = 0;
    // Shared with the calls on their way to the event-loop thread, which drop a call
    // that arrives once this is gone.
    std::shared_ptr<Receiver> receiver_;
};

}  // namespace tarvex::gtk
