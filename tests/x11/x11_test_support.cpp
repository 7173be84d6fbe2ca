/*
 * Supports X11 tests by starting helper programs, reading the window id each one prints, and
 * driving the X server through the test's own xcb connection. ChildProcess spawns a program with
 * piped standard input and output, keeps its first output line, and ends it through stop or
 * destruction. TestWindow parses that line as the helper's window id. Desktop's user- and
 * pager-like actions follow their requests with sync, so the server has handled them before the
 * test looks. wait_until then polls for state that the window manager reaches on its own time.
 */
#include "x11_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Handed to posix_spawn so the child gets this process's environment unchanged.
extern char** environ;

namespace tarvex::testing {

ChildProcess::ChildProcess(const std::string& path, const std::string& argv0,
                           const std::vector<std::string>& arguments) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep the parent's pipe ends open. If it kept in[1], closing stdin_fd_
    // would never give it end-of-file.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. Without closing out[1], the read loop below would block
    // forever if the child exited before printing a newline.
    close(in[0]);
    close(out[1]);
    stdin_fd_ = in[1];
    if (error != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + path);
    }
    char ch;
    // Reads one byte at a time so nothing past the first line is consumed. It stops at a newline,
    // end-of-file or error, and the newline is left out.
    while (read(out[0], &ch, 1) == 1 && ch != '\n')
        first_line_ += ch;
    close(out[0]);
}

void ChildProcess::kill_now() {
    // A pid of -1 makes repeat calls harmless. stdin_fd_ stays open until stop or the destructor
    // closes it.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ChildProcess::stop() {
    // Closing stdin first gives the child its own exit signal before SIGTERM arrives.
    if (stdin_fd_ >= 0)
        close(stdin_fd_);
    stdin_fd_ = -1;
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

ChildProcess::~ChildProcess() {
    stop();
}

TestWindow::TestWindow(const std::vector<std::string>& arguments, const std::string& program,
                       const std::string& argv0)
    : process_(program, argv0, arguments),
      id_(static_cast<xcb_window_t>(std::strtoul(process_.first_line().c_str(), nullptr, 10))) {
    if (id_ == 0)
        throw std::runtime_error("the test window did not start");
}

Desktop::Desktop() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_))
        throw std::runtime_error("no X display");
    // Uses the first screen listed in the connection setup.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

Desktop::~Desktop() {
    xcb_disconnect(c_);
}

xcb_atom_t Desktop::atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

void Desktop::client_message(xcb_window_t window, xcb_atom_t type, std::uint32_t d0,
                             std::uint32_t d1) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    // The event goes to the root window with the substructure masks, where the window manager
    // receives such requests.
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    sync();
}

void Desktop::activate(xcb_window_t window) {
    client_message(window, atom("_NET_ACTIVE_WINDOW"), 2 /* from a pager */, XCB_CURRENT_TIME);
}

void Desktop::iconify(xcb_window_t window) {
    client_message(window, atom("WM_CHANGE_STATE"), 3 /* IconicState */, 0);
}

void Desktop::key(std::uint8_t keycode, bool down) {
    xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

void Desktop::button(std::uint8_t button, bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

void Desktop::warp_pointer(std::int16_t x, std::int16_t y) {
    xcb_warp_pointer(c_, XCB_NONE, root_, 0, 0, 0, 0, x, y);
    sync();
}

void Desktop::wake_window_manager() {
    const std::uint32_t value = 1;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_TARVEX_TEST_WAKE"),
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    sync();
}

void Desktop::sync() {
    // Replies arrive in request order, so getting this reply means every earlier request has been
    // processed.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

xcb_window_t Desktop::open_own_window(const std::string& title) {
    const xcb_window_t window = xcb_generate_id(c_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                        atom("UTF8_STRING"), 8, static_cast<uint32_t>(title.size()), title.data());
    xcb_map_window(c_, window);
    sync();
    return window;
}

std::vector<xcb_window_t> Desktop::client_list() {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
        nullptr);
    std::vector<xcb_window_t> windows;
    if (reply) {
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        windows.assign(data, data + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
    }
    return windows;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is checked before the deadline, so a condition that already holds returns true even
    // with a zero timeout. Polls every 10 ms, about 1500 times in the default 15 s.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace tarvex::testing
