#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tarvex::gtk {

// Hears the program asked to end from outside it: SIGTERM (what logout and shutdown send
// the programs they end) and the session manager ending the session (XSMP, which GNOME,
// KDE Plasma, Xfce and MATE speak). Either calls `end` on the event-loop thread, which
// ends the program as the tray's Quit does; the session manager is told its client is
// done once the program ends, so the session waits for what the program still saves.
// A save of the session that ends nothing is answered at once: the program keeps no
// state of its own to restore, and starts at sign-in through its autostart entry.
class SessionEnd {
  public:
    // Watches from now until it is destroyed. `program` is the running program's path,
    // which the session manager is told.
    SessionEnd(std::function<void()> end, const std::string& program);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

  private:
    struct Manager;
    std::function<void()> end_;
    unsigned signal_source_ = 0;
    std::unique_ptr<Manager> manager_;
};

}  // namespace tarvex::gtk
