#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json_document.h"

namespace tarvex::e2e {

using namespace std::chrono_literals;

// Polls `condition` until it holds or the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s);

// A fresh set of XDG folders below a temporary folder, removed at the end.
struct FreshHome {
    std::filesystem::path root;
    FreshHome();
    ~FreshHome();
    std::map<std::string, std::string> environment() const;
};

// The real program, started with the given arguments and extra environment, through
// `launcher` when one is given (a command that ends by running what follows it).
class Program {
  public:
    Program(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment,
            const std::optional<std::filesystem::path>& stderr_file = std::nullopt,
            const std::vector<std::string>& launcher = {});
    ~Program();  // kills the process if it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit code once the process has ended within the limit (nullopt otherwise).
    std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s);
    bool running();
    int pid() const { return pid_; }

  private:
    int pid_ = -1;
    std::optional<int> exit_code_;
};

// A compositing manager (xcompmgr) of the caller's own on the private desktop, blending
// its windows until stopped.
class CompositingManager {
  public:
    CompositingManager();  // throws when it cannot start
    ~CompositingManager();
    CompositingManager(const CompositingManager&) = delete;
    CompositingManager& operator=(const CompositingManager&) = delete;

    // 0 once stopped.
    int pid() const { return pid_; }
    void stop();

  private:
    int pid_ = -1;
};

// The automation channel of a test build. It answers only its program's own user, so a
// test running as root connects as `user` to a program it started as that user.
class Automation {
  public:
    explicit Automation(const std::filesystem::path& socket,
                        std::optional<uid_t> user = std::nullopt);
    ~Automation();
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    // Sends one request; returns the answer object ({"ok", "value"|"error"}).
    Json request(const Json& request);
    // The value of an answer that must succeed.
    Json value(const Json& request);
    // Runs a script (the body of an async function) in a window's page.
    Json eval(const std::string& window, const std::string& script);
    // The program's own state ({"op": "state"}).
    Json state();
    // The main window publishes its configuration, nudge and close-to-tray setting as
    // it starts and after each change; tests change them only once that is quiet.
    bool settle();
    // Invokes a command from a window's page; returns {"value": ...} or {"error": ...}.
    Json invoke(const std::string& window, const std::string& command, const Json& args);
    // Polls until the window's page has loaded with its host bridge and is not about to
    // reload. A page still loading may fail to answer at all; that only means "not yet".
    bool wait_ready(const std::string& window, std::chrono::milliseconds limit = 20s);

  private:
    int fd_ = -1;
    std::string pending_;
};

// What the X server knows about a window, read from outside the program.
struct XWindowFacts {
    std::uint32_t id = 0;
    bool mapped = false;
    int width = 0;
    int height = 0;
    std::vector<std::string> net_wm_state;
    std::optional<std::uint32_t> motif_decorations;
    std::optional<std::size_t> input_rectangles;
};

class XProbe {
  public:
    XProbe();
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    // A client window with this exact _NET_WM_NAME anywhere in the tree.
    std::optional<std::uint32_t> find(const std::string& title);
    // The same for an XEmbed tray icon's window, in a system tray or waiting for one.
    std::optional<std::uint32_t> find_tray_icon(const std::string& title);
    // A mapped top-level window of this kind (_NET_WM_WINDOW_TYPE_POPUP_MENU, ...).
    std::optional<std::uint32_t> find_shown_of_type(const std::string& window_type);
    XWindowFacts facts(std::uint32_t window);
    // The windows a taskbar or a pager would show: those the window manager lists for
    // them (_NET_CLIENT_LIST) that do not ask to be left out of both.
    std::vector<std::uint32_t> taskbar_windows();
    std::uint32_t active_window();
    // The window that has the X server's keyboard focus.
    std::uint32_t input_focus();
    // Where the X server has the pointer, on the screen.
    std::pair<int, int> pointer();
    // The window's top-left corner on the screen.
    std::pair<int, int> position(std::uint32_t window);

    // Asks the window manager to close the window, as its close button does (the window
    // then receives WM_DELETE_WINDOW).
    void request_close(std::uint32_t window);

    // A plain window of our own that records the mouse buttons pressed on it, standing
    // in for a game; a fullscreen one asks the window manager for it as it maps.
    std::uint32_t create_window(int x, int y, int width, int height, bool fullscreen = false);
    // Asks the compositing manager to stop blending while the window shows, as games
    // made with SDL do (_NET_WM_BYPASS_COMPOSITOR 1), or leaves it to it again (0).
    void set_bypass_compositor(std::uint32_t window, bool bypass);
    int button_presses(std::uint32_t window);

    // How many programs are connected to the X server now (this probe among them).
    int client_count();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvex::e2e
