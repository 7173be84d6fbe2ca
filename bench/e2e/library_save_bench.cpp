// Saving a large library in the real program (the built page bundle in the program's own
// WebKit) over a stand-in game. Run on a private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/library_save_bench [count]
//
// With `count` crosshairs (100 000 unless given, a file of 60 MiB) in the library, the
// main window shows the library page and moves a marker every frame while a card's star
// is clicked and the save that follows writes the file. Each round prints the longest
// frame of the change itself (before the save begins) and of the save, to the file
// replaced: as the page saw it (between two of its animation frames) and as the window
// showed it (between two draws of the main window in the program), beside the same
// figures with nothing saved (the floor, measured first in as many stretches of 3 s),
// how long the save took and the CPU it cost beyond the floor's.
// The target: no frame of a save longer than 50 ms. Last, the tray's Quit in the middle
// of a save: how long the program took to end, and whether the change was in the file.
// TARVEX_BENCH_DETAIL=1 lists every frame over 50 ms.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "main_window.h"
#include "proc_figures.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

constexpr int kDefaultCount = 100000;
constexpr int kRounds = 8;
// The longest built-in copied, in characters of JSON: those of one layer.
constexpr int kOneLayerBytes = 700;

double epoch_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Starts moving a marker every frame and noting when each frame came.
const char* const kStartFrames = R"JS(
    const bench = window.__saveBench = { frames: [], running: true };
    const marker = document.body.appendChild(document.createElement("div"));
    marker.style.cssText = "position: fixed; left: 0; top: 0; width: 2px; height: 2px; background: #888";
    bench.marker = marker;
    const step = () => {
      if (!bench.running) return;
      bench.frames.push(performance.timeOrigin + performance.now());
      marker.style.left = marker.style.left === "0px" ? "2px" : "0px";
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
    await new Promise((resolve) => setTimeout(resolve, 300));
    return true;)JS";

const char* const kStopFrames = R"JS(
    const bench = window.__saveBench;
    bench.running = false;
    bench.marker.remove();
    delete window.__saveBench;
    return bench.frames;)JS";

// A stretch without a frame: how long, and when it ended.
struct Gap {
    double length;
    double end;
};

// The gaps between consecutive times within [from, to], the stretch up to the first and
// from the last included.
std::vector<Gap> gaps_within(const Json& times, double from, double to) {
    std::vector<Gap> gaps;
    double last = from;
    for (const Json& time : times) {
        const double at = time.get<double>();
        if (at < from)
            continue;
        if (at > to)
            break;
        gaps.push_back({at - last, at});
        last = at;
    }
    gaps.push_back({to - last, to});
    return gaps;
}

std::vector<double> lengths(const std::vector<Gap>& gaps) {
    std::vector<double> values;
    for (const Gap& gap : gaps)
        values.push_back(gap.length);
    return values;
}

double longest(const std::vector<double>& values) {
    return percentile(values, 1.0);
}

// The gaps over 50 ms, as "length@end" from `from`: where a save's time goes.
std::string long_gaps(const std::vector<Gap>& gaps, double from) {
    std::string text;
    for (const Gap& gap : gaps) {
        if (gap.length > 50) {
            text += " " + std::to_string(static_cast<int>(gap.length)) + "@" +
                    std::to_string(static_cast<int>(gap.end - from));
        }
    }
    return text;
}

// The main window's draws, as the program saw them, since the last call.
Json main_draws(ProgramOverGame& desktop) {
    const Json times = desktop.automation->value({{"op", "times"}});
    return times["drawn"].contains("main") ? times["drawn"]["main"] : Json::array();
}

// The library file's identity: a save renames a new file over it.
ino_t file_inode(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

double program_cpu_ms(ProgramOverGame& desktop) {
    return bench::cpu_time_ms(desktop.program->pid());
}

void print_load() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3)
        std::printf("  (load average %.1f %.1f %.1f)\n", load[0], load[1], load[2]);
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    using namespace tarvex::e2e;
    using namespace std::chrono_literals;
    using tarvex::Json;
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultCount;
    try {
        ProgramOverGame desktop;
        desktop.automation->settle();
        // Of the built-ins with one layer: 100 000 make a file of 60 MiB, within what a
        // start reads.
        write_large_library(desktop, count, kOneLayerBytes);
        desktop.reload_main();
        const auto file = desktop.home.root / "config" / "io.tarvex.desktop" / "library.json";
        const auto wait_saved = [&](ino_t before, std::chrono::seconds limit) {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (std::chrono::steady_clock::now() < end) {
                if (file_inode(file) != before)
                    return true;
                std::this_thread::sleep_for(2ms);
            }
            return false;
        };
        if (!main_window_started(*desktop.automation) ||
            !click_in_main(*desktop.automation, ".nav-rail button[aria-label='Library']")) {
            desktop.fail("the library page did not open on the large library");
        }
        // A first change and its save, so the rounds start from a program at rest.
        const ino_t written = file_inode(file);
        if (!click_in_main(*desktop.automation, ".card .card-star") || !wait_saved(written, 120s))
            desktop.fail("the first change was not saved");
        std::this_thread::sleep_for(2s);

        // The floor: the same frames with nothing saved, in as many stretches as there are
        // rounds below, each about as long as a save.
        constexpr auto kFloorStretch = 3s;
        std::vector<double> floor_page_longest;
        std::vector<double> floor_window_longest;
        std::vector<double> floor_page;
        std::vector<double> floor_window;
        const double floor_web_cpu = web_cpu_ms(desktop);
        const double floor_program_cpu = program_cpu_ms(desktop);
        double floor_ms = 0;
        for (int stretch = 0; stretch < kRounds; ++stretch) {
            desktop.automation->eval("main", kStartFrames);
            main_draws(desktop);
            const double from = epoch_ms();
            std::this_thread::sleep_for(kFloorStretch);
            const double to = epoch_ms();
            const auto page =
                lengths(gaps_within(desktop.automation->eval("main", kStopFrames), from, to));
            const auto window = lengths(gaps_within(main_draws(desktop), from, to));
            floor_page_longest.push_back(longest(page));
            floor_window_longest.push_back(longest(window));
            floor_page.insert(floor_page.end(), page.begin(), page.end());
            floor_window.insert(floor_window.end(), window.begin(), window.end());
            floor_ms += to - from;
        }
        // CPU a millisecond while nothing is saved (the frames drawn, the page's other work),
        // which the rounds' figures leave out. Taken over the stretches and the scripts
        // between them, a little above the stretches' own.
        const double web_at_rest = (web_cpu_ms(desktop) - floor_web_cpu) / floor_ms;
        const double program_at_rest = (program_cpu_ms(desktop) - floor_program_cpu) / floor_ms;
        std::printf(
            "library of %d crosshairs, %.1f MiB, nothing saved, %d stretches of %.0f s: longest "
            "frame %.1f ms in the page, %.1f ms in the window, median of the stretches' longest "
            "%.1f / %.1f ms; p99 %.1f / %.1f ms; CPU %.0f ms a second in the web processes, %.0f "
            "ms in the program\n",
            count, static_cast<double>(std::filesystem::file_size(file)) / 1024 / 1024, kRounds,
            std::chrono::duration<double>(kFloorStretch).count(), longest(floor_page_longest),
            longest(floor_window_longest), percentile(floor_page_longest, 0.5),
            percentile(floor_window_longest, 0.5), percentile(floor_page, 0.99),
            percentile(floor_window, 0.99), web_at_rest * 1000, program_at_rest * 1000);
        print_load();

        // The change itself (the card's star, the grid drawn again, the overlay told) is
        // done before the save begins, 400 ms after it.
        constexpr double kSaveDelayMs = 400;
        std::vector<double> change_longest;
        std::vector<double> page_longest;
        std::vector<double> window_longest;
        std::vector<double> durations;
        const bool detail = std::getenv("TARVEX_BENCH_DETAIL") != nullptr;
        for (int round = 0; round < kRounds; ++round) {
            const ino_t before = file_inode(file);
            desktop.automation->eval("main", kStartFrames);
            main_draws(desktop);
            const double web_cpu = web_cpu_ms(desktop);
            const double program_cpu = program_cpu_ms(desktop);
            const double clicked = desktop.automation
                                       ->eval("main", R"JS(
                document.querySelectorAll(".card .card-star")[1].click();
                return performance.timeOrigin + performance.now();)JS")
                                       .get<double>();
            if (!wait_saved(before, 120s))
                desktop.fail("the change was not saved within two minutes");
            const double saved = epoch_ms();
            const double web_used = web_cpu_ms(desktop) - web_cpu - web_at_rest * (saved - clicked);
            const double program_used =
                program_cpu_ms(desktop) - program_cpu - program_at_rest * (saved - clicked);
            const Json draws = main_draws(desktop);
            const Json frames = desktop.automation->eval("main", kStopFrames);
            const double save_from = clicked + kSaveDelayMs;
            const auto change = lengths(gaps_within(frames, clicked, save_from));
            const auto page = lengths(gaps_within(frames, save_from, saved));
            const auto window = lengths(gaps_within(draws, save_from, saved));
            change_longest.push_back(std::max(
                longest(change), longest(lengths(gaps_within(draws, clicked, save_from)))));
            page_longest.push_back(longest(page));
            window_longest.push_back(longest(window));
            durations.push_back(saved - save_from);
            std::printf(
                "  round %d: the change's longest frame %.1f ms; the save, %.0f ms to the file "
                "replaced: longest frame %.1f ms in the page, %.1f ms in the window (p99 %.1f / "
                "%.1f ms); CPU of the change and the save beyond the floor's %.0f ms in the web "
                "processes, %.0f ms in the program\n",
                round + 1, change_longest.back(), saved - save_from, longest(page), longest(window),
                percentile(page, 0.99), percentile(window, 0.99), web_used, program_used);
            if (detail) {
                std::printf("    frames over 50 ms (ms@ms after the click): page%s; window%s\n",
                            long_gaps(gaps_within(frames, clicked, saved), clicked).c_str(),
                            long_gaps(gaps_within(draws, clicked, saved), clicked).c_str());
            }
            std::this_thread::sleep_for(1s);
        }
        std::printf(
            "saving the library of %d crosshairs, %d rounds: longest frame of a save %.1f ms in "
            "the page, %.1f ms in the window, median of the rounds' longest %.1f / %.1f ms "
            "(target under 50 ms; with nothing saved %.1f / %.1f ms, median %.1f / %.1f ms); the "
            "change itself %.1f ms; a save took median %.0f ms\n",
            count, kRounds, longest(page_longest), longest(window_longest),
            percentile(page_longest, 0.5), percentile(window_longest, 0.5),
            longest(floor_page_longest), longest(floor_window_longest),
            percentile(floor_page_longest, 0.5), percentile(floor_window_longest, 0.5),
            longest(change_longest), percentile(durations, 0.5));
        print_load();

        // The tray's Quit while a save writes the file: the program ends once the last
        // change is in it.
        const Json starred = desktop.automation->eval("main", R"JS(
            const card = document.querySelectorAll(".card")[2];
            const star = card.querySelector(".card-star");
            const favorite = star.getAttribute("aria-pressed") !== "true";
            star.click();
            await new Promise((resolve) => setTimeout(resolve, 1000));
            return [card.dataset.id, favorite];)JS");
        const auto quit = std::chrono::steady_clock::now();
        desktop.automation->value({{"op", "tray-menu"}, {"id", "quit"}});
        const auto code = desktop.program->wait_exit(60s);
        const double quit_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - quit)
                .count();
        std::ifstream in(file);
        const Json saved = Json::parse(in, nullptr, false);
        bool kept = false;
        if (saved.is_object()) {
            for (const Json& crosshair : saved["crosshairs"]) {
                if (crosshair["id"] == starred[0])
                    kept = crosshair["favorite"] == starred[1];
            }
        }
        std::printf(
            "the tray's Quit 600 ms into a save: the program ended %s after %.0f ms, the change "
            "%s the file\n",
            code == 0 ? "with 0" : "not as it should", quit_ms, kept ? "in" : "NOT in");
        print_load();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "library_save_bench: %s\n", error.what());
        return 1;
    }
}
