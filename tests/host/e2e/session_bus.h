#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex::e2e {

// A private D-Bus session bus (its own dbus-daemon), ended with this object.
class SessionBus {
  public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    // A connection of the test's own, dispatching in the calling thread's main context.
    GDBusConnection* connection() const { return connection_; }
    // Runs what is due in the test thread's main context.
    void dispatch();

  private:
    int pid_ = -1;
    std::string address_;
    GMainContext* context_ = nullptr;
    GDBusConnection* connection_ = nullptr;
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
    bool owned_ = false;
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
