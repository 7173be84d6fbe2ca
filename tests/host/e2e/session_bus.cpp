/*
 * Runs a private dbus-daemon as a child process, reads the bus address it prints, opens a client
 * connection to it and runs a GLib main loop on a dedicated thread to serve what that connection
 * exports. on_bus_thread hands work to that loop's context and blocks until it has run.
 * StandInTrayWatcher uses it to register and drop its watcher object and bus name. The watcher
 * keeps the registered items, the host flag and the name-owned flag under a mutex: the bus thread
 * writes them while answering calls, and the test thread reads them. read_dbus_menu is a separate
 * synchronous GetLayout call that flattens the top level of a menu into entries.
 */
#include "session_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <stdexcept>

// Passed to posix_spawnp so the daemon inherits the test process's environment.
extern char** environ;

namespace tarvex::e2e {
namespace {

// Introspection data for the watcher object. Only the first interface of the parsed node is
// registered, and on_call and on_property match its method and property names as strings.
constexpr const char* kWatcherXml = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>)";

}  // namespace

SessionBus::SessionBus() {
    // The parent keeps out[0] for reading, and out[1] becomes the daemon's standard output.
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With --print-address=1 the daemon writes its address to descriptor 1, so duplicating the
    // write end onto 1 routes that line into the pipe.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // It complains about what a test does not need (file limits, service activation).
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // --nofork keeps the daemon as the direct child, so pid_ is the process the destructor
    // terminates and reaps.
    std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--print-address=1"};
    // posix_spawnp wants a null-terminated array of char*; the pointers point into args, which
    // outlives the call.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno,
    // so any nonzero value is a failure.
    const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start dbus-daemon");
    }
    // The parent's copy of the write end is closed above, so if the daemon exits without printing,
    // read returns 0 instead of blocking.
    char c;
    // Reads a byte at a time and stops at the first newline, so nothing after the address line is
    // consumed; end of file or an error also stops the loop.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        address_ += c;
    ::close(out[0]);
    // An empty address means the daemon closed its output or ended before printing a line.
    if (address_.empty())
        throw std::runtime_error("dbus-daemon gave no address");

    // Objects registered through on_bus_thread are registered while context_ is the thread-default
    // context, so loop_ dispatches their calls on thread_.
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    // The blocking call authenticates as a client and performs the bus handshake, so the
    // connection gets a unique name before the constructor goes on.
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) {
        // The message is copied before the error is freed, because the exception is thrown after
        // g_error_free.
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot reach the session bus: " + message);
    }
    // The thread makes context_ its default, runs the loop until the destructor quits it, and then
    // restores the previous default.
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

// The loop is stopped and the thread joined before the connection, loop and context are released,
// so no dispatch runs on freed objects. The daemon is stopped last.
SessionBus::~SessionBus() {
    if (thread_.joinable()) {
        // The quit runs on the loop's own thread, and on_bus_thread waits for it, so
        // g_main_loop_run has been told to return before join.
        on_bus_thread([this] { g_main_loop_quit(loop_); });
        thread_.join();
    }
    if (connection_) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    if (loop_)
        g_main_loop_unref(loop_);
    if (context_)
        g_main_context_unref(context_);
    // pid_ stays -1 unless posix_spawnp succeeded. waitpid reaps the terminated daemon so no
    // zombie is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

// work and done are reached through references in a stack struct. This holds only because the
// function waits on the future before returning, so call outlives the callback. When the caller
// can acquire context_ itself, g_main_context_invoke runs the callback at once instead of queueing
// it.
void SessionBus::on_bus_thread(const std::function<void()>& work) {
    std::promise<void> done;
    struct Call {
        const std::function<void()>& work;
        std::promise<void>& done;
    } call{work, done};
    // The capture-less lambda converts with unary plus into the plain function pointer that
    // GSourceFunc requires.
    g_main_context_invoke(
        context_,
        +[](gpointer data) -> gboolean {
            auto* call = static_cast<Call*>(data);
            call->work();
            call->done.set_value();
            // Returning G_SOURCE_REMOVE makes the callback run exactly once.
            return G_SOURCE_REMOVE;
        },
        &call);
    done.get_future().wait();
}

// Registration and the name request happen on the bus thread, so the method, property and
// name-acquired callbacks are dispatched there.
StandInTrayWatcher::StandInTrayWatcher(SessionBus& bus) : bus_(bus) {
    bus.on_bus_thread([this] {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        // The vtable is static because GDBus keeps a pointer to it for as long as the object stays
        // registered. Method calls go to on_call and property reads to on_property; there is no
        // setter.
        static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
        registration_ =
            g_dbus_connection_register_object(bus_.connection(), "/StatusNotifierWatcher",
                                              node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // When the name is acquired, the callback sets owned_ under the mutex, and ready() polls
        // that flag. No name-lost callback is given.
        owner_ = g_bus_own_name_on_connection(
            bus_.connection(), "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
            +[](GDBusConnection*, const char*, gpointer self) {
                auto* me = static_cast<StandInTrayWatcher*>(self);
                std::lock_guard lock(me->mutex_);
                me->owned_ = true;
            },
            nullptr, this, nullptr);
    });
}

// Releases the name and unregisters the object on the bus thread, and returns only after that work
// has run.
StandInTrayWatcher::~StandInTrayWatcher() {
    bus_.on_bus_thread([this] {
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_.connection(), registration_);
    });
}

bool StandInTrayWatcher::ready() {
    std::lock_guard lock(mutex_);
    return owned_;
}

// host_ is updated under the lock, but the signal is emitted after the lock is released, from the
// calling thread.
void StandInTrayWatcher::set_host(bool registered) {
    {
        std::lock_guard lock(mutex_);
        host_ = registered;
    }
    // A null destination broadcasts the signal. Neither signal carries arguments.
    g_dbus_connection_emit_signal(
        bus_.connection(), nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
        registered ? "StatusNotifierHostRegistered" : "StatusNotifierHostUnregistered", nullptr,
        nullptr);
}

// Returns the most recent registration, so a repeated or later item replaces the earlier one in
// what the test sees; returns nothing until an item has registered.
std::optional<StandInTrayWatcher::Item> StandInTrayWatcher::item() {
    std::lock_guard lock(mutex_);
    if (items_.empty())
        return std::nullopt;
    return items_.back();
}

void StandInTrayWatcher::on_call(GDBusConnection*, const char* sender, const char*, const char*,
                                 const char* method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation, gpointer self) {
    auto* me = static_cast<StandInTrayWatcher*>(self);
    const char* service = nullptr;
    // Both methods take a single string. "(&s)" borrows it without a copy, and it stays valid
    // while parameters lives.
    g_variant_get(parameters, "(&s)", &service);
    // RegisterStatusNotifierHost falls through and gets the same empty reply; nothing is recorded
    // for it.
    if (std::string(method) == "RegisterStatusNotifierItem") {
        // An item names its object path, or its bus name when it sits at the usual path.
        const std::string registered = service;
        std::lock_guard lock(me->mutex_);
        // Sender ":1.5" registering "/org/x/Item" is recorded as {":1.5", "/org/x/Item"};
        // registering "org.x.app" is recorded as {"org.x.app", "/StatusNotifierItem"}.
        me->items_.push_back(registered.starts_with("/") ? Item{sender, registered}
                                                         : Item{registered, "/StatusNotifierItem"});
    }
    // A null value replies with an empty tuple, which matches both methods having no out
    // arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StandInTrayWatcher::on_property(GDBusConnection*, const char*, const char*, const char*,
                                          const char* property, GError**, gpointer self) {
    auto* me = static_cast<StandInTrayWatcher*>(self);
    const std::string name = property;
    std::lock_guard lock(me->mutex_);
    if (name == "IsStatusNotifierHostRegistered")
        return g_variant_new_boolean(me->host_);
    if (name == "ProtocolVersion")
        return g_variant_new_int32(0);
    // RegisteredStatusNotifierItems, the only remaining property, falls through to here. Each
    // entry is the bus name joined to the path, for example ":1.5/org/x/Item".
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const Item& item : me->items_)
        g_variant_builder_add(&items, "s", (item.bus_name + item.object_path).c_str());
    return g_variant_builder_end(&items);
}

std::vector<DbusMenuEntry> read_dbus_menu(GDBusConnection* connection, const std::string& bus_name,
                                          const std::string& path) {
    // Parent 0 is the root, depth -1 asks for all levels, and an empty name list asks for all
    // properties. The call gives up after 5000 ms, and any failure yields a null reply and an
    // empty result.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, bus_name.c_str(), path.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    std::vector<DbusMenuEntry> entries;
    if (!reply)
        return entries;
    guint revision = 0;
    GVariant* layout = nullptr;
    // The reply is (revision, layout). The layout tuple is taken as a new reference, and the
    // revision is ignored.
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
    // Child 2 of (id, properties, children) is the av holding the top-level entries.
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        // Each child is boxed in a variant and has to be unwrapped to reach its (ia{sv}av) tuple.
        GVariant* child = g_variant_get_variant(boxed);
        DbusMenuEntry entry;
        GVariant* properties = nullptr;
        // A null pointer for the last field skips its nested children, so only the top level is
        // read.
        g_variant_get(child, "(i@a{sv}@av)", &entry.id, &properties, nullptr);
        const char* text = nullptr;
        // An entry without a label keeps an empty label.
        if (g_variant_lookup(properties, "label", "&s", &text))
            entry.label = text;
        const char* type = nullptr;
        // separator is true only when type is exactly "separator"; a missing type or any other
        // value gives false.
        entry.separator =
            g_variant_lookup(properties, "type", "&s", &type) && std::string(type) == "separator";
        entries.push_back(entry);
        // properties, child and boxed are each new references from the calls above, so each is
        // released every iteration.
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return entries;
}

}  // namespace tarvex::e2e
