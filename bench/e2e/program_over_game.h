#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"
#include "game.h"

namespace tarvex::e2e {

// The real program in fresh folders with the stand-in game in front, on the private
// desktop the benchmark runs on.
struct ProgramOverGame {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;
    std::optional<Game> game;

    explicit ProgramOverGame(const std::vector<std::string>& arguments = {},
                             const std::map<std::string, std::string>& environment = {});

    [[noreturn]] static void fail(const std::string& what);

    // Reloads the main window, as after a restart; `before` runs first in the page.
    void reload_main(const std::string& before = "");
    // The overlay window's X id (once the program has created it).
    std::uint32_t overlay_window();
};

// Replaces library.json: `count` copies of the saved built-ins under new ids ("user-0"
// on, named "Crosshair 0" on, the first of them active), and after them the crosshair
// "layers-24" of 24 layers of every kind with outlines and blur. Built-ins longer than
// `largest` characters of JSON are left out of the copies.
void write_large_library(ProgramOverGame& desktop, int count, int largest = 1 << 30);

struct Colour {
    int r, g, b;
};
// The fill colours of the first and third built-in crosshairs (green and red crosses).
constexpr Colour kGreen{0x38, 0xf2, 0x8b};
constexpr Colour kRed{0xff, 0x3b, 0x4a};

// Counts the pixels of two colours in a square around the centre of the composited
// screen, read straight from the X server (a file screenshot takes far longer than the
// frames being timed).
class CentreReader {
  public:
    CentreReader();
    ~CentreReader();
    CentreReader(const CentreReader&) = delete;
    CentreReader& operator=(const CentreReader&) = delete;

    // Pixels within the tolerance of `wanted`, and of `other`.
    std::pair<int, int> count(Colour wanted, Colour other);
    // Waits until the centre shows `wanted` and nothing of `other`.
    bool wait_for(Colour wanted, Colour other, std::chrono::milliseconds limit = 10s);
    // Waits until the centre shows nothing of `gone`.
    bool wait_without(Colour gone, std::chrono::milliseconds limit = 10s);

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// CPU time the program's web processes (the main window's and the overlay's) have used:
// on a loaded machine the wall-clock figures tell more about the load than about the
// page, this much less.
double web_cpu_ms(ProgramOverGame& desktop);

// A process of the private desktop the benchmark runs on ("Xvfb", "xcompmgr"), started
// beside it by scripts/with-desktop; 0 when there is none.
int desktop_process(const std::string& name);

// Percentiles and the like of a set of times in milliseconds.
double percentile(std::vector<double> values, double fraction);
void report(const char* what, const std::vector<double>& times, const char* target);

}  // namespace tarvex::e2e
