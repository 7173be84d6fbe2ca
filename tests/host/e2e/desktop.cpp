/*
 * Gives the end-to-end desktop tests their tools. FreshHome makes a throw-away set of XDG folders
 * and the environment pointing at them. Program starts the program with that environment laid over
 * the test's own. Automation speaks newline-delimited JSON with the running program over a Unix
 * socket. XProbe inspects and drives the X display through xcb. CompositingManager runs xcompmgr
 * for the life of the object. Waiting throughout goes through eventually, which polls a condition
 * until a limit runs out.
 */
#include "desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarvex::e2e {

// The condition is tried before the deadline is checked, so it always runs at least once and once
// more after the last sleep; with a 1 s limit that is about 21 tries, 50 ms apart.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
}

FreshHome::FreshHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-e2e-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access; on
    // failure there is no folder to clean up.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
    for (const char* folder : {"run", "config", "data", "cache"}) {
        std::filesystem::create_directory(root / folder);
    }
    // XDG_RUNTIME_DIR has to be owned by the user and have access 0700, or programs may refuse or
    // warn about it.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
}

FreshHome::~FreshHome() {
    // Errors are swallowed so the destructor never throws, even when a test has already removed or
    // locked files.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

// An empty value here means "remove the variable": Program erases names whose value is empty
// instead of setting them.
std::map<std::string, std::string> FreshHome::environment() const {
    return {
        {"XDG_RUNTIME_DIR", (root / "run").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"TARVEX_AUTOMATION_SOCKET", (root / "automation.sock").string()},
        // No accessibility bus on the test desktop: spare the warnings.
        {"NO_AT_BRIDGE", "1"},
        // Nor a session bus, unless a test starts one: D-Bus would otherwise start one
        // for the display behind the test's back.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-session-bus").string()},
        // Without a bus the file dialogs' settings stay in memory, quietly.
        {"GSETTINGS_BACKEND", "memory"},
        // Nor the session manager of the desktop the tests run in, if any: the program
        // would join that session (an empty value takes the variable away).
        {"SESSION_MANAGER", ""},
    };
}

Program::Program(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::optional<std::filesystem::path>& stderr_file,
                 const std::vector<std::string>& launcher) {
    // Starts from the test process's own environment; names go into a map, so each appears once
    // and in sorted order.
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        // Entries without '=' are skipped rather than passed on.
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        // Lets a caller unset an inherited variable, such as SESSION_MANAGER, by giving it an
        // empty value.
        if (value.empty()) {
            merged.erase(name);
        } else {
            merged[name] = value;
        }
    }
    // env_text owns the strings; envp only points into them, so env_text must not grow after the
    // pointers are taken.
    std::vector<std::string> env_text;
    for (const auto& [name, value] : merged)
        env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : env_text)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    // An optional launcher is put before the program, and argv[0] becomes its first word;
    // posix_spawn does no PATH search, so that word must be a path.
    std::vector<std::string> args = launcher;
    args.push_back(TARVEX_PROGRAM);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stderr_file) {
        // The child's stderr is replaced with the file, truncated and created with mode 0600;
        // without a file it inherits the test's stderr.
        posix_spawn_file_actions_addopen(&actions, 2, stderr_file->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // posix_spawn reports failure through its return value, not through pid_, so pid_ is set to -1
    // by hand to trigger the throw.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0)
        throw std::runtime_error("cannot start the program");
}

Program::~Program() {
    // A program still running at destruction is killed and reaped, waiting at most 5 s, so no
    // zombie outlives the test.
    if (running()) {
        ::kill(pid_, SIGKILL);
        wait_exit(5s);
    }
}

bool Program::running() {
    // Once reaped, the pid can't be waited on again, so the cached exit code is the only record.
    if (exit_code_)
        return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        // A signal death is reported shell-style: SIGKILL (9) gives 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // When waitpid itself fails, this reports "not running" but leaves the exit code empty.
    return done == 0;
}

std::optional<int> Program::wait_exit(std::chrono::milliseconds limit) {
    // No exit code comes back if the program is still running when the limit ends.
    eventually([&] { return !running(); }, limit);
    return exit_code_;
}

Automation::Automation(const std::filesystem::path& socket, std::optional<uid_t> user) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is cut to leave room for the terminating NUL that the zeroed address already holds.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const bool connected = eventually(
        [&] {
            // A socket whose connect failed is not reused: each attempt closes it and opens a
            // fresh one.
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The peer's credentials are the ones in effect at connect().
            const uid_t own = ::geteuid();
            // Switching the effective user around connect makes the server see that uid in the
            // peer credentials; this needs the right to change uid, and any failure throws rather
            // than leaving the test under the wrong user.
            if (user && ::seteuid(*user) != 0)
                throw std::runtime_error("cannot connect as the program's user");
            const bool done =
                ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (user && ::seteuid(own) != 0)
                throw std::runtime_error("cannot return to the test's user");
            return done;
        },
        40s);
    if (!connected)
        throw std::runtime_error("the automation channel did not open");
}

Automation::~Automation() {
    if (fd_ >= 0)
        ::close(fd_);
}

Json Automation::request(const Json& request) {
    // One request is one JSON line; the answer is the next line read back.
    const std::string line = request.dump() + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        // Failures come back as answers with ok false instead of exceptions; value() is the
        // throwing form.
        return Json{{"ok", false}, {"error", "send failed"}};
    }
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Bytes past the first newline stay in pending_ and serve the next request, so answers must
    // arrive in request order.
    while (pending_.find('\n') == std::string::npos) {
        pollfd entry{fd_, POLLIN, 0};
        // The 500 ms poll slices let the 30 s deadline be checked even while nothing arrives.
        if (std::chrono::steady_clock::now() > end || ::poll(&entry, 1, 500) < 0) {
            return Json{{"ok", false}, {"error", "no answer"}};
        }
        // POLLHUP is read too, so a closed peer shows up as recv returning 0.
        if (!(entry.revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0)
            return Json{{"ok", false}, {"error", "channel closed"}};
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const auto newline = pending_.find('\n');
    const std::string answer = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    auto parsed = parse_json_document(answer);
    if (auto* document = std::get_if<JsonDocument>(&parsed))
        return document->value;
    return Json{{"ok", false}, {"error", "bad answer"}};
}

Json Automation::value(const Json& req) {
    const Json answer = request(req);
    // A missing or false "ok" throws, with the request text and the peer's error (or "?") in the
    // message.
    if (!answer.value("ok", false)) {
        throw std::runtime_error(req.dump() + " failed: " + answer.value("error", "?"));
    }
    return answer["value"];
}

Json Automation::eval(const std::string& window, const std::string& script) {
    return value({{"op", "eval"}, {"window", window}, {"script", script}});
}

Json Automation::state() {
    return value({{"op", "state"}});
}

bool Automation::settle() {
    return eventually([&] {
        // Settled means configGeneration did not change across a 500 ms pause; eventually repeats
        // the pair until it holds or its default limit runs out.
        const Json first = state()["configGeneration"];
        std::this_thread::sleep_for(500ms);
        return state()["configGeneration"] == first;
    });
}

Json Automation::invoke(const std::string& window, const std::string& command, const Json& args) {
    // The command name goes through Json::dump so quotes inside it are escaped; a failed invoke
    // comes back as an {error} object rather than throwing.
    return eval(window, "try { return {value: await window.__TARVEX__.invoke(" +
                            Json(command).dump() + ", " + args.dump() +
                            ")}; } catch (error) { return {error: String(error)}; }");
}

bool Automation::wait_ready(const std::string& window, std::chrono::milliseconds limit) {
    return eventually(
        [&] {
            // Uses request, not eval, so a failure during a page reload counts as "not ready yet"
            // instead of throwing.
            const Json ready = request({{"op", "eval"},
                                        {"window", window},
                                        {"script",
                                         "return document.readyState === 'complete' && "
                                         "typeof window.__TARVEX__ === 'object' && "
                                         "window.__reloading === undefined"}});
            return ready.value("ok", false) && ready["value"] == true;
        },
        limit);
}

struct XProbe::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Counts ButtonPress events per window, filled only when drain_events runs.
    std::map<xcb_window_t, int> presses;
    // A search visits every window of the tree: the atoms it reads are looked up once.
    xcb_atom_t net_wm_name = 0;
    xcb_atom_t utf8_string = 0;
    xcb_atom_t net_wm_state = 0;
    xcb_atom_t motif_wm_hints = 0;
    xcb_atom_t net_active_window = 0;
    xcb_atom_t net_close_window = 0;

    void drain_events() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // Masking with 0x7f clears the bit X sets on events sent by clients, so sent presses
            // count too.
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++presses[reinterpret_cast<xcb_button_press_event_t*>(event)->event];
            }
            std::free(event);
        }
    }

    // All intern requests are sent before any reply is read, so the six atoms cost one round trip;
    // an atom with no reply stays 0.
    void intern_atoms() {
        const std::pair<xcb_atom_t*, const char*> wanted[] = {
            {&net_wm_name, "_NET_WM_NAME"},
            {&utf8_string, "UTF8_STRING"},
            {&net_wm_state, "_NET_WM_STATE"},
            {&motif_wm_hints, "_MOTIF_WM_HINTS"},
            {&net_active_window, "_NET_ACTIVE_WINDOW"},
            {&net_close_window, "_NET_CLOSE_WINDOW"},
        };
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto& [atom, name] : wanted) {
            cookies.push_back(
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
        }
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
            *wanted[i].first = reply ? reply->atom : 0;
            std::free(reply);
        }
    }

    // One round trip per call, unlike the batched intern_atoms.
    xcb_atom_t intern(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    std::string atom_name(xcb_atom_t value) {
        auto* reply =
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr);
        std::string name;
        if (reply) {
            name.assign(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        }
        std::free(reply);
        return name;
    }

    // The raw bytes of a property, empty when absent.
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        // The length is counted in 32-bit units, so at most 16 KiB is read; a type mismatch or
        // missing property gives an empty string.
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr);
        std::string bytes;
        if (reply) {
            bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
        }
        std::free(reply);
        return bytes;
    }

    // A tray icon (embedded in a system tray or waiting for one) carries the program's
    // title too, but it is no window of the desktop's: it is found only when `embedded`.
    std::optional<xcb_window_t> search(xcb_window_t window, const std::string& title,
                                       bool embedded = false) {
        // Besides an exact title match, the window must have an _XEMBED_INFO property exactly when
        // `embedded` is set.
        if (property(window, net_wm_name, utf8_string) == title &&
            property(window, intern("_XEMBED_INFO"), XCB_GET_PROPERTY_TYPE_ANY).empty() != embedded)
            return window;
        // Depth-first through the children, stopping at the first match; a window that vanishes
        // mid-search just ends that branch.
        auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<xcb_window_t> found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            found = search(children[i], title, embedded);
        }
        std::free(tree);
        return found;
    }
};

XProbe::XProbe() : impl_(std::make_unique<Impl>()) {
    impl_->connection = xcb_connect(nullptr, nullptr);
    // Connects to the display named by DISPLAY and uses the first screen's root.
    if (xcb_connection_has_error(impl_->connection))
        throw std::runtime_error("no X display");
    impl_->root = xcb_setup_roots_iterator(xcb_get_setup(impl_->connection)).data->root;
    impl_->intern_atoms();
}

XProbe::~XProbe() {
    xcb_disconnect(impl_->connection);
}

std::optional<std::uint32_t> XProbe::find(const std::string& title) {
    return impl_->search(impl_->root, title);
}

std::optional<std::uint32_t> XProbe::find_tray_icon(const std::string& title) {
    return impl_->search(impl_->root, title, true);
}

std::optional<std::uint32_t> XProbe::find_shown_of_type(const std::string& window_type) {
    xcb_connection_t* c = impl_->connection;
    const xcb_atom_t wanted = impl_->intern(window_type.c_str());
    const xcb_atom_t type_atom = impl_->intern("_NET_WM_WINDOW_TYPE");
    // Looks only at direct children of the root, not deeper, and takes the first mapped one
    // listing the type.
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, impl_->root), nullptr);
    if (!tree)
        return std::nullopt;
    std::optional<std::uint32_t> found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        const std::string types = impl_->property(children[i], type_atom, XCB_ATOM_ATOM);
        // _NET_WM_WINDOW_TYPE holds 4-byte atoms in the client's byte order; a trailing partial
        // atom is ignored.
        for (std::size_t at = 0; at + 4 <= types.size(); at += 4) {
            xcb_atom_t type = 0;
            std::memcpy(&type, types.data() + at, 4);
            if (type == wanted && facts(children[i]).mapped)
                found = children[i];
        }
    }
    std::free(tree);
    return found;
}

XWindowFacts XProbe::facts(std::uint32_t window) {
    xcb_connection_t* c = impl_->connection;
    XWindowFacts facts;
    facts.id = window;
    // Each fact is asked for separately; any missing reply leaves that field at its default.
    if (auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)) {
        facts.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
    }
    if (auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
        facts.width = geometry->width;
        facts.height = geometry->height;
        std::free(geometry);
    }
    const std::string state = impl_->property(window, impl_->net_wm_state, XCB_ATOM_ATOM);
    // State atoms are turned into names, one round trip each.
    for (std::size_t i = 0; i + 4 <= state.size(); i += 4) {
        xcb_atom_t value;
        std::memcpy(&value, state.data() + i, 4);
        facts.net_wm_state.push_back(impl_->atom_name(value));
    }
    const xcb_atom_t motif = impl_->motif_wm_hints;
    const std::string hints = impl_->property(window, motif, motif);
    if (hints.size() >= 12) {
        std::uint32_t fields[3];
        std::memcpy(fields, hints.data(), 12);
        // In Motif hints the first word holds flags, and flag 2 says the third word (decorations)
        // is valid.
        if (fields[0] & 2)
            facts.motif_decorations = fields[2];
    }
    if (auto* rectangles = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr)) {
        facts.input_rectangles = rectangles->rectangles_len;
        std::free(rectangles);
    }
    return facts;
}

std::pair<int, int> XProbe::position(std::uint32_t window) {
    xcb_connection_t* c = impl_->connection;
    // Converts the window's origin into root coordinates; no reply leaves (0, 0).
    auto* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, impl_->root, 0, 0), nullptr);
    std::pair<int, int> at{0, 0};
    if (reply)
        at = {reply->dst_x, reply->dst_y};
    std::free(reply);
    return at;
}

void XProbe::request_close(std::uint32_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = impl_->net_close_window;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2;  // from a pager: a user's own action
    // EWMH asks that this message go to the root with both substructure masks so the window
    // manager receives it.
    xcb_send_event(impl_->connection, 0, impl_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(impl_->connection);
}

std::uint32_t XProbe::create_window(int x, int y, int width, int height, bool fullscreen) {
    xcb_connection_t* c = impl_->connection;
    const xcb_window_t window = xcb_generate_id(c);
    // Background pixel, then the event mask; ButtonPress selection is what lets button_presses
    // count clicks on this window.
    const std::uint32_t values[] = {0x404040, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, impl_->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string title = "stand-in game";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, impl_->net_wm_name, impl_->utf8_string, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    const xcb_atom_t fullscreen_state = impl_->intern("_NET_WM_STATE_FULLSCREEN");
    // The state is set before mapping, and the request is repeated as a message once the window is
    // mapped.
    if (fullscreen) {
        // As a game (SDL) asks for fullscreen: in its state before it maps the window, and
        // of the window manager once it is mapped, which a busy sway may need.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, impl_->net_wm_state, XCB_ATOM_ATOM,
                            32, 1, &fullscreen_state);
    }
    xcb_map_window(c, window);
    if (fullscreen) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = impl_->net_wm_state;
        request.data.data32[0] = 1;  // add
        request.data.data32[1] = fullscreen_state;
        request.data.data32[3] = 1;  // from an application
        xcb_send_event(c, 0, impl_->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
    }
    xcb_flush(c);
    return window;
}

void XProbe::set_bypass_compositor(std::uint32_t window, bool bypass) {
    xcb_connection_t* c = impl_->connection;
    const std::uint32_t value = bypass ? 1 : 0;
    // Under EWMH, 1 asks the compositor to stand aside for this window and 0 states no preference.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window,
                        impl_->intern("_NET_WM_BYPASS_COMPOSITOR"), XCB_ATOM_CARDINAL, 32, 1,
                        &value);
    xcb_flush(c);
}

CompositingManager::CompositingManager() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // xcompmgr is found through PATH and its stderr is discarded.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "xcompmgr";
    char* arguments[] = {program, nullptr};
    const int failed = posix_spawnp(&pid_, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start xcompmgr");
}

CompositingManager::~CompositingManager() {
    stop();
}

void CompositingManager::stop() {
    // pid_ is reset to 0 after reaping, so a second stop, for instance from the destructor, does
    // nothing.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

int XProbe::client_count() {
    xcb_connection_t* c = impl_->connection;
    xcb_res_query_clients_reply_t* reply =
        xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr);
    // Uses the X-Resource extension; -1 means no answer was received.
    const int count = reply ? static_cast<int>(reply->num_clients) : -1;
    std::free(reply);
    return count;
}

int XProbe::button_presses(std::uint32_t window) {
    impl_->drain_events();
    // Pending events are read first; a window never clicked reads 0 and is added to the map.
    return impl_->presses[window];
}

std::uint32_t XProbe::input_focus() {
    xcb_connection_t* c = impl_->connection;
    auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // 0 when the server gives no reply.
    const std::uint32_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

std::pair<int, int> XProbe::pointer() {
    xcb_connection_t* c = impl_->connection;
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, impl_->root), nullptr);
    const std::pair at =
        reply ? std::pair<int, int>(reply->root_x, reply->root_y) : std::pair<int, int>(-1, -1);
    std::free(reply);
    return at;
}

std::vector<std::uint32_t> XProbe::taskbar_windows() {
    const std::string value =
        impl_->property(impl_->root, impl_->intern("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    // A trailing partial entry is dropped by the division by 4.
    std::vector<std::uint32_t> listed(value.size() / 4);
    std::memcpy(listed.data(), value.data(), listed.size() * 4);
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t window : listed) {
        const std::vector<std::string> state = facts(window).net_wm_state;
        const auto says = [&](const char* atom) {
            return std::find(state.begin(), state.end(), atom) != state.end();
        };
        // A window is left out only when it asks to skip both the taskbar and the pager.
        if (!says("_NET_WM_STATE_SKIP_TASKBAR") || !says("_NET_WM_STATE_SKIP_PAGER"))
            shown.push_back(window);
    }
    return shown;
}

std::uint32_t XProbe::active_window() {
    const std::string value =
        impl_->property(impl_->root, impl_->net_active_window, XCB_ATOM_WINDOW);
    std::uint32_t window = 0;
    // 0 when the property is missing or shorter than one window id.
    if (value.size() >= 4)
        std::memcpy(&window, value.data(), 4);
    return window;
}

}  // namespace tarvex::e2e
