// A session manager for the desktop tests, speaking XSMP as a desktop's does: it takes
// clients, asks each new one to save itself at once (as session managers do), and ends
// the session when its standard input says "end". What happens goes to REPORT, a line
// each: "listening <network ids>" first (the SESSION_MANAGER value for clients), then
// "registered", "saved" (a SaveYourselfDone, "saved failed" if not successful),
// "property <name>" for each property a client sets, and "closed" when a client goes.
//   StandinSessionManager REPORT
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string report_path;
std::vector<SmsConn> clients;
// Connections whose client said goodbye, closed once their messages are handled.
std::vector<IceConn> said_goodbye;

void say(const std::string& line) {
    std::ofstream(report_path, std::ios::app) << line << '\n';
}

Status register_client(SmsConn connection, SmPointer, char*) {
    char* id = SmsGenerateClientID(connection);
    SmsRegisterClientReply(connection, id);
    std::free(id);
    say("registered");
    // A new client is asked to save itself straight away.
    SmsSaveYourself(connection, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void interact_request(SmsConn connection, SmPointer, int) {
    SmsInteract(connection);
}
void interact_done(SmsConn, SmPointer, Bool) {}
void save_yourself_request(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void save_yourself_phase2_request(SmsConn connection, SmPointer) {
    SmsSaveYourselfPhase2(connection);
}
void save_yourself_done(SmsConn connection, SmPointer, Bool success) {
    say(success ? "saved" : "saved failed");
    SmsSaveComplete(connection);
}
void close_connection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    said_goodbye.push_back(SmsGetIceConnection(connection));
    SmsCleanUp(connection);
    std::erase(clients, connection);
}
void set_properties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) {
        say(std::string("property ") + properties[i]->name);
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}
void delete_properties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}
void get_properties(SmsConn connection, SmPointer) {
    SmsReturnProperties(connection, 0, nullptr);
}

Status new_client(SmsConn connection, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                  char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client = {register_client, nullptr};
    callbacks->interact_request = {interact_request, nullptr};
    callbacks->interact_done = {interact_done, nullptr};
    callbacks->save_yourself_request = {save_yourself_request, nullptr};
    callbacks->save_yourself_phase2_request = {save_yourself_phase2_request, nullptr};
    callbacks->save_yourself_done = {save_yourself_done, nullptr};
    callbacks->close_connection = {close_connection, nullptr};
    callbacks->set_properties = {set_properties, nullptr};
    callbacks->delete_properties = {delete_properties, nullptr};
    callbacks->get_properties = {get_properties, nullptr};
    clients.push_back(connection);
    return 1;
}

// A client gone is handled where its messages are read; ICE's own handler would end the
// program.
void carry_on(IceConn) {}

// Any client of this machine is taken: the test's program brings no ICE authority.
Bool any_host(char*) {
    return True;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: StandinSessionManager REPORT\n");
        return 2;
    }
    report_path = argv[1];
    IceSetIOErrorHandler(carry_on);
    char error[256] = "";
    if (!SmsInitialize("tarvex-test", "1", new_client, nullptr, any_host, sizeof error, error)) {
        std::fprintf(stderr, "StandinSessionManager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "StandinSessionManager: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], any_host);
    char* ids = IceComposeNetworkIdList(count, listeners);
    say(std::string("listening ") + ids);
    std::free(ids);

    std::vector<IceConn> connections;
    std::string input;
    while (true) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : connections)
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char buffer[64];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                IceFreeListenObjs(count, listeners);
                return 0;
            }
            input.append(buffer, static_cast<std::size_t>(got));
            if (input.find("end\n") != std::string::npos) {
                input.clear();
                for (SmsConn client : clients)
                    SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
            }
        }
        const std::size_t polled = connections.size();
        for (int i = 0; i < count; ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            IceConn accepted = IceAcceptConnection(listeners[i], &status);
            if (!accepted)
                continue;
            // The connection's setup runs through the messages that follow.
            IceConnectStatus state = IceConnectPending;
            while (state == IceConnectPending) {
                if (IceProcessMessages(accepted, nullptr, nullptr) == IceProcessMessagesIOError) {
                    break;
                }
                state = IceConnectionStatus(accepted);
            }
            if (state == IceConnectAccepted)
                connections.push_back(accepted);
            else
                IceCloseConnection(accepted);
        }
        std::vector<IceConn> ended;
        for (std::size_t i = 0; i < polled; ++i) {
            if (!fds[1 + count + i].revents)
                continue;
            if (IceProcessMessages(connections[i], nullptr, nullptr) == IceProcessMessagesIOError ||
                std::find(said_goodbye.begin(), said_goodbye.end(), connections[i]) !=
                    said_goodbye.end()) {
                ended.push_back(connections[i]);
            }
        }
        for (IceConn connection : ended) {
            // A client that went without saying goodbye has ended all the same.
            for (SmsConn client : clients) {
                if (SmsGetIceConnection(client) == connection) {
                    SmsCleanUp(client);
                    std::erase(clients, client);
                    break;
                }
            }
            std::erase(said_goodbye, connection);
            std::erase(connections, connection);
            IceSetShutdownNegotiation(connection, False);
            IceCloseConnection(connection);
            say("closed");
        }
    }
}
