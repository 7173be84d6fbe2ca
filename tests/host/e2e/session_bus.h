#pragma once

#include <gio/gio.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::e2e {

// A private D-Bus session bus (its own dbus-daemon), ended with this object. The test's
// own connection serves what it exports from a thread of its own, so the program gets
// its answers also while the test waits for something.
class SessionBus {
  public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    // The test's connection; calls on it may be made from any thread.
    GDBusConnection* connection() const { return connection_; }
    // Runs `work` on the serving thread (where objects are exported) and waits for it.
    void on_bus_thread(const std::function<void()>& work);

  private:
    int pid_ = -1;
    std::string address_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
};

// Stands in for a desktop's StatusNotifierWatcher with a host: notes the items that
// register on the bus.
class StandInTrayWatcher {
  public:
    struct Item {
        std::string bus_name;     // the sender's unique name
        std::string object_path;  // what it registered
    };

    explicit StandInTrayWatcher(SessionBus& bus);
    ~StandInTrayWatcher();
    StandInTrayWatcher(const StandInTrayWatcher&) = delete;
    StandInTrayWatcher& operator=(const StandInTrayWatcher&) = delete;

    // True once the bus has given the watcher its well-known name.
    bool ready();
    // Whether a host (a panel that shows the items) is there; it is at first. Said on
    // the bus as a watcher does, with the signal of the change.
    void set_host(bool registered);
    std::optional<Item> item();

  private:
    static void on_call(GDBusConnection*, const char* sender, const char* path,
                        const char* interface, const char* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*,
                                 const char* property, GError**, gpointer self);

    SessionBus& bus_;
    unsigned owner_ = 0;
    unsigned registration_ = 0;
    std::mutex mutex_;  // the bus thread answers, the test thread asks
    bool owned_ = false;
    bool host_ = true;
    std::vector<Item> items_;
};

// One entry of an exported menu (com.canonical.dbusmenu).
struct DbusMenuEntry {
    int id = 0;
    std::string label;
    bool separator = false;
};

// The top level of the menu at (bus name, path), read with GetLayout.
std::vector<DbusMenuEntry> read_dbus_menu(GDBusConnection* connection, const std::string& bus_name,
                                          const std::string& path);

}  // namespace tarvex::e2e
