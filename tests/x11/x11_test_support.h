#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarvex::testing {

// A child process with its standard input held open; closing it (on destruction) is
// the child's signal to exit.
class ChildProcess {
  public:
    // Starts `path` with the given argv[0] and arguments; the first line it prints is
    // kept as `first_line()`.
    ChildProcess(const std::string& path, const std::string& argv0,
                 const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& first_line() const { return first_line_; }
    // Ends the child at once and waits for it.
    void kill_now();
    // Asks the child to end (SIGTERM) and waits for it.
    void stop();

  private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    std::string first_line_;
};

// One window of the helper program.
class TestWindow {
  public:
    explicit TestWindow(const std::vector<std::string>& arguments,
                        const std::string& program = TEST_WINDOW_PATH,
                        const std::string& argv0 = TEST_WINDOW_PATH);
    xcb_window_t id() const { return id_; }
    pid_t pid() const { return process_.pid(); }
    void kill_now() { process_.kill_now(); }

  private:
    ChildProcess process_;
    xcb_window_t id_ = 0;
};

// The test's own connection, for driving the desktop as a user or a pager would.
class Desktop {
  public:
    Desktop();
    ~Desktop();
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name);

    // Asks the window manager to activate / iconify a window.
    void activate(xcb_window_t window);
    void iconify(xcb_window_t window);
    // Presses or releases a keycode or a pointer button through XTest, then waits until
    // the server has processed it.
    void key(std::uint8_t keycode, bool down);
    void button(std::uint8_t button, bool down);
    void warp_pointer(std::int16_t x, std::int16_t y);
    // Waits for the server to have handled everything sent so far.
    void sync();
    // Openbox can leave an event it already read unhandled until the next one arrives;
    // a property change on the root window is such a next event.
    void wake_window_manager();
    // A window of this process, titled.
    xcb_window_t open_own_window(const std::string& title);
    std::vector<xcb_window_t> client_list();

  private:
    void client_message(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1);
    xcb_connection_t* c_;
    xcb_window_t root_;
};

// Polls `done` until it holds or fifteen seconds have passed.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace tarvex::testing
