#include "platform/gtk/session_end.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <glib-unix.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace tarvex::gtk {
namespace {

// ICE's own handler ends the process when the session manager goes away.
void ignore_broken_session(IceConn) {}

SmPropValue value_of(const std::string& text) {
    return SmPropValue{static_cast<int>(text.size()), const_cast<char*>(text.data())};
}

}  // namespace

// The connection to the session manager, when one runs.
struct SessionEnd::Manager {
    SmcConn connection = nullptr;
    unsigned source = 0;
    std::function<void()>* end = nullptr;

    ~Manager() {
        if (source)
            g_source_remove(source);
        if (connection)
            SmcCloseConnection(connection, 0, nullptr);
    }

    static void on_save_yourself(SmcConn connection, SmPointer self, int, Bool shutdown, int,
                                 Bool) {
        if (!shutdown) {
            SmcSaveYourselfDone(connection, True);
            return;
        }
        // Done is said by the connection closing as the program ends, once what it had not
        // saved is saved: the session waits until then.
        (*static_cast<Manager*>(self)->end)();
    }
    static void on_die(SmcConn, SmPointer self) { (*static_cast<Manager*>(self)->end)(); }
    static void on_nothing(SmcConn, SmPointer) {}

    static gboolean on_message(gint, GIOCondition, gpointer self) {
        auto* manager = static_cast<Manager*>(self);
        const IceConn ice = SmcGetIceConnection(manager->connection);
        if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesIOError)
            return G_SOURCE_CONTINUE;
        // The session manager went away: the program goes on without one.
        manager->source = 0;
        SmcCloseConnection(manager->connection, 0, nullptr);
        manager->connection = nullptr;
        return G_SOURCE_REMOVE;
    }

    // What XSMP asks every client to say of itself. The session is not to start the
    // program again: its autostart entry does, when the user wants it.
    void describe(const std::string& program) {
        const passwd* user = ::getpwuid(::getuid());
        const std::string user_name = user && user->pw_name ? user->pw_name : "";
        char never = SmRestartNever;
        SmPropValue program_value = value_of(program);
        SmPropValue user_value = value_of(user_name);
        SmPropValue hint_value{1, &never};
        SmProp program_prop{const_cast<char*>(SmProgram), const_cast<char*>(SmARRAY8), 1,
                            &program_value};
        SmProp restart_prop{const_cast<char*>(SmRestartCommand), const_cast<char*>(SmLISTofARRAY8),
                            1, &program_value};
        SmProp clone_prop{const_cast<char*>(SmCloneCommand), const_cast<char*>(SmLISTofARRAY8), 1,
                          &program_value};
        SmProp user_prop{const_cast<char*>(SmUserID), const_cast<char*>(SmARRAY8), 1, &user_value};
        SmProp hint_prop{const_cast<char*>(SmRestartStyleHint), const_cast<char*>(SmCARD8), 1,
                         &hint_value};
        SmProp* properties[] = {&program_prop, &restart_prop, &clone_prop, &user_prop, &hint_prop};
        SmcSetProperties(connection, static_cast<int>(std::size(properties)), properties);
    }
};

SessionEnd::SessionEnd(std::function<void()> end, const std::string& program)
    : end_(std::move(end)) {
    signal_source_ = g_unix_signal_add(
        SIGTERM,
        [](gpointer self) -> gboolean {
            static_cast<SessionEnd*>(self)->end_();
            return G_SOURCE_CONTINUE;
        },
        this);

    // SESSION_MANAGER names the session manager; without it there is none to hear.
    const char* manager_address = g_getenv("SESSION_MANAGER");
    if (!manager_address || !*manager_address)
        return;
    IceSetIOErrorHandler(ignore_broken_session);
    auto manager = std::make_unique<Manager>();
    manager->end = &end_;
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {Manager::on_save_yourself, manager.get()};
    callbacks.die = {Manager::on_die, manager.get()};
    callbacks.save_complete = {Manager::on_nothing, manager.get()};
    callbacks.shutdown_cancelled = {Manager::on_nothing, manager.get()};
    char* client_id = nullptr;
    char error[256] = "";
    manager->connection =
        SmcOpenConnection(nullptr, manager.get(), SmProtoMajor, SmProtoMinor,
                          SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                              SmcShutdownCancelledProcMask,
                          &callbacks, nullptr, &client_id, sizeof error, error);
    std::free(client_id);
    if (!manager->connection)
        return;
    manager->describe(program);
    manager->source = g_unix_fd_add(IceConnectionNumber(SmcGetIceConnection(manager->connection)),
                                    static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    Manager::on_message, manager.get());
    manager_ = std::move(manager);
}

SessionEnd::~SessionEnd() {
    manager_.reset();
    if (signal_source_)
        g_source_remove(signal_source_);
}

}  // namespace tarvex::gtk
