// What the program costs at rest: the main window hidden, the built-in crosshair shown
// over a stand-in game, alone and then with a clock or a running timer beside it,
// nothing touched. Prints the CPU share of the program (by
// thread), of its web processes, and the extra work of the X server and the compositor
// (their CPU with the program running minus without it), and how often each was woken:
// on a busy machine the CPU time of a wake-up swells, their number hardly changes. Run
// on a private desktop, where it starts a compositing manager of its own and stops it at
// the end, to measure the still crosshair beside cut to its drawing as the program shows
// it where nothing blends the screen:
//   scripts/with-desktop -- build/app/bench/e2e/at_rest_bench [seconds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "proc_figures.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

using bench::CpuMeter;

struct DesktopShare {
    double server = 0;
    double compositor = 0;
    double server_wakes = 0;
    double compositor_wakes = 0;
};

DesktopShare desktop_share(int server, int compositor, std::chrono::seconds interval) {
    const CpuMeter meter({server, compositor});
    std::this_thread::sleep_for(interval);
    const std::vector<double> shares = meter.percent_of_core();
    const std::vector<double> wakes = meter.wakes_per_second();
    return {shares[0], shares[1], wakes[0], wakes[1]};
}

void measure(ProgramOverGame& desktop, int server, int compositor, const DesktopShare& without,
             std::chrono::seconds interval, const char* what) {
    const int program = desktop.program->pid();
    const std::vector<int> web = bench::descendant_processes(program);
    std::vector<int> measured{program, server, compositor};
    measured.insert(measured.end(), web.begin(), web.end());
    const CpuMeter meter(measured);
    std::this_thread::sleep_for(interval);
    const std::vector<double> shares = meter.percent_of_core();
    const std::vector<double> wakes = meter.wakes_per_second();

    std::printf("at rest for %lld s: main window hidden, %s over the game\n",
                static_cast<long long>(interval.count()), what);
    std::printf("  program:                  %6.3f %% of one core, %5.1f wake-ups/s\n", shares[0],
                wakes[0]);
    for (const auto& [name, share] : meter.thread_percent(program)) {
        if (share >= 0.001)
            std::printf("    thread %-20s %6.3f %%\n", name.c_str(), share);
    }
    double web_total = 0;
    double web_wakes = 0;
    for (std::size_t i = 3; i < measured.size(); ++i) {
        std::printf("  %-25s %6.3f %%, %5.1f wake-ups/s\n",
                    (bench::process_name(measured[i]) + ":").c_str(), shares[i], wakes[i]);
        web_total += shares[i];
        web_wakes += wakes[i];
    }
    const double server_extra = shares[1] - without.server;
    const double compositor_extra = shares[2] - without.compositor;
    std::printf("  X server: %.3f %% with, %.3f %% without: extra %6.3f %%\n", shares[1],
                without.server, server_extra);
    std::printf("  compositor: %.3f %% with, %.3f %% without: extra %.3f %% (not counted)\n",
                shares[2], without.compositor, compositor_extra);
    std::printf(
        "  wake-ups/s: X server %.1f with, %.1f without; compositor %.1f with, %.1f without\n",
        wakes[1], without.server_wakes, wakes[2], without.compositor_wakes);
    std::printf(
        "  in all (program + web processes + X server extra): %.3f %% of one core "
        "(target under 0.3 %%), %.1f wake-ups/s (program, web processes and the extra of "
        "the X server and compositor)\n",
        shares[0] + web_total + server_extra,
        wakes[0] + web_wakes + std::max(0.0, wakes[1] - without.server_wakes) +
            std::max(0.0, wakes[2] - without.compositor_wakes));
}

// Whether the overlay window shows only what its page drew.
bool overlay_cut(ProgramOverGame& desktop) {
    return desktop.automation->eval(
               "overlay", "return await window.__TARVEX__.invoke('host.window.cut', {});") == true;
}

void run(std::chrono::seconds interval) {
    const int server = desktop_process("Xvfb");
    if (server == 0)
        ProgramOverGame::fail("run me with scripts/with-desktop");
    // The desktop's compositing manager, or one of the benchmark's own, which it stops at
    // the end to measure the overlay cut to its drawing beside the blended one.
    std::optional<CompositingManager> own;
    std::optional<DesktopShare> without_blending;
    int compositor = desktop_process("xcompmgr");
    DesktopShare without;
    {
        Game game;
        std::this_thread::sleep_for(3s);
        if (compositor == 0) {
            without_blending = desktop_share(server, 0, interval);
            own.emplace();
            compositor = own->pid();
            std::this_thread::sleep_for(3s);
        }
        without = desktop_share(server, compositor, interval);
    }

    ProgramOverGame desktop({"--minimized"});
    CentreReader screen;
    if (!screen.wait_for(kGreen, kRed, 30s))
        ProgramOverGame::fail("the crosshair does not show over the game");
    // Start-up work is over before this: the first saves and page loads, the one-time
    // report of a game played for 30 s (the main page handles it, then its script engine
    // collects garbage for a second or so), WebKit's first clean-ups.
    std::this_thread::sleep_for(50s);

    // A still crosshair, then heads-up items that show the time beside it (a clock
    // changes once a minute, a timer showing seconds once a second).
    const struct {
        const char* what;
        const char* hud;
    } cases[] = {
        {"a still crosshair", "[]"},
        {"a still crosshair and a clock", "[{id: 'c', kind: 'clock', enabled: true}]"},
        {"a still crosshair and a running timer",
         "[{id: 't', kind: 'timer', enabled: true, running: true, startedAt: Date.now()}]"},
    };
    for (const auto& [what, hud] : cases) {
        desktop.automation->eval(
            "main", std::string("const p = JSON.parse(localStorage.getItem('tarvex.active.v1')); "
                                "p.hud = ") +
                        hud +
                        "; await window.__TARVEX__.emitTo('overlay', 'tarvex://active', p); "
                        "return true;");
        std::this_thread::sleep_for(5s);
        measure(desktop, server, compositor, without, interval, what);
    }

    if (!own) {
        std::printf("(run without --compositor to measure the overlay cut to its drawing too)\n");
        return;
    }
    own->stop();
    desktop.automation->eval(
        "main",
        "const p = JSON.parse(localStorage.getItem('tarvex.active.v1')); p.hud = []; "
        "await window.__TARVEX__.emitTo('overlay', 'tarvex://active', p); return true;");
    if (!eventually([&] { return overlay_cut(desktop); }, 10s))
        ProgramOverGame::fail("the overlay is not cut to its drawing without blending");
    if (!screen.wait_for(kGreen, kRed, 10s))
        ProgramOverGame::fail("the crosshair does not show cut to its drawing");
    std::this_thread::sleep_for(5s);
    measure(desktop, server, 0, *without_blending, interval,
            "a still crosshair cut to its drawing, nothing blending the screen,");
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    try {
        tarvex::e2e::run(std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 30));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "at_rest_bench: %s\n", error.what());
        return 1;
    }
}
