// What pictures cost the program, by each way a picture reaches the main window, in the
// real program over a stand-in game. Run on a private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/picture_budget_bench [case...]
//
// Each case puts pictures where a user's would be (the library file, the stored preview
// background, a picture dropped on the library page), starts the program and, for 20 s,
// asks the main window for an answer every 100 ms while reading every process's resident
// memory from /proc; then it starts the program again, which reads the library and the
// settings back, and watches it as long again. Beside the slowest answer it prints the
// page's own longest stall (an answer also waits for the program's thread), the web
// processes' CPU and what the page told the user. Targets: every answer within 1 s, every
// process under 600 MB. A process past 1500 MB ends the watch (the machine is shared).
//
// Cases: floor (the built-ins alone), apng-library (a crosshair with an animated PNG of
// 120 frames of 4096 x 4096, about 2 MB, active), apng-dropped (that picture dropped on
// the library page), library-300 (300 crosshairs with a 4096 x 4096 PNG each, the grid
// scrolled top to bottom and back during the watch), library-1000 (1000 crosshairs of 24
// animated layers without pictures, about 22 MB of file), layers-24 (a crosshair of 24 picture
// layers, each its own 4096 x 4096 PNG, active: at a picture layer's scale, then at layer
// scale 8 and crosshair scale 4, each also after the main and overlay pages load again),
// picture-96 (one 4096 x 4096 PNG drawn at 96 px, against the floor), backdrop-gif-8192
// (a GIF of 4 frames of 8192 x 8192 as the preview background), backdrop-gif-80 (a GIF of
// 80 frames of 1920 x 1080), backdrop-apng (an animated PNG of 60 frames of 4096 x 4096,
// about 1 MB).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "main_window.h"
#include "memory_watch.h"
#include "picture_files.h"
#include "proc_figures.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWatch = 20s;
constexpr auto kAskEvery = 100ms;
constexpr long kStopMib = 1500;

struct Watched {
    double slowest_ms = 0;
    // When the slowest answer was asked for, in seconds from the start of the watch.
    double slowest_at_s = 0;
    int late = 0;
    int answers = 0;
    int failed = 0;
    // What the page told the user meanwhile: its toasts and alerts.
    std::vector<std::string> told;
};

// Follows the longest time the page's thread went without running a 10 ms timer.
constexpr const char* kStallProbe =
    "window.__stall = 0; let last = performance.now();"
    "clearInterval(window.__stallTimer);"
    "window.__stallTimer = setInterval(() => { const now = performance.now();"
    "  window.__stall = Math.max(window.__stall, now - last); last = now; }, 10);"
    "return true;";

// Each question: what the page tells the user at that moment.
constexpr const char* kAsk =
    "return [...document.querySelectorAll('.toast, [role=alert]')]"
    ".map((e) => e.textContent.trim()).filter((text) => text !== '')";

class PictureBudget {
  public:
    void run_case(const std::string& name) {
        const auto found = cases().find(name);
        if (found == cases().end()) {
            std::printf("%s: no such case\n", name.c_str());
            return;
        }
        ProgramOverGame desktop;
        desktop_ = &desktop;
        found->second(*this);
        desktop_ = nullptr;
    }

    static const std::map<std::string, std::function<void(PictureBudget&)>>& cases() {
        static const std::map<std::string, std::function<void(PictureBudget&)>> all{
            {"floor", [](PictureBudget& b) { b.floor(); }},
            {"apng-library", [](PictureBudget& b) { b.apng_library(); }},
            {"apng-dropped", [](PictureBudget& b) { b.apng_dropped(); }},
            {"library-300", [](PictureBudget& b) { b.library_300(); }},
            {"library-1000", [](PictureBudget& b) { b.library_1000(); }},
            {"layers-24", [](PictureBudget& b) { b.layers_24(); }},
            {"picture-96", [](PictureBudget& b) { b.picture_96(); }},
            {"backdrop-gif-8192",
             [](PictureBudget& b) {
                 b.backdrop("backdrop-gif-8192",
                            data_url("image/gif", animated_gif(8192, 8192, 4)));
             }},
            {"backdrop-gif-80",
             [](PictureBudget& b) {
                 b.backdrop("backdrop-gif-80", data_url("image/gif", animated_gif(1920, 1080, 80)));
             }},
            {"backdrop-apng",
             [](PictureBudget& b) {
                 b.backdrop("backdrop-apng", data_url("image/png", animated_png(4096, 4096, 60)));
             }},
        };
        return all;
    }

  private:
    ProgramOverGame& desktop() { return *desktop_; }

    // Three starts: on a busy machine a start alone scatters by a second or more.
    void floor() {
        for (int run = 1; run <= 3; ++run) {
            restart();
            watch("floor", ("built-ins alone, start " + std::to_string(run)).c_str());
        }
    }

    void apng_library() {
        const std::string picture = data_url("image/png", animated_png(4096, 4096, 120));
        std::printf("apng-library: an animated PNG of 120 frames of 4096 x 4096, %.0f KiB\n",
                    picture.size() * 0.75 / 1024);
        write_library({crosshair("apng", "Animated PNG", picture)}, "apng");
        restart();
        watch("apng-library", "start with it active");
        restart();
        watch("apng-library", "start again");
    }

    void apng_dropped() {
        const std::string picture = data_url("image/png", animated_png(4096, 4096, 120));
        restart();
        const Json dropped = desktop().automation->eval("main", R"JS(
            const url = )JS" + Json(picture).dump() + R"JS(;
            const bytes = Uint8Array.from(atob(url.slice(url.indexOf(",") + 1)), (c) => c.charCodeAt(0));
            const file = new File([bytes], "animated.png", {type: "image/png"});
            const transfer = new DataTransfer();
            transfer.items.add(file);
            for (let i = 0; i < 400 && !document.querySelector(".library-main"); i++)
              await new Promise((resolve) => setTimeout(resolve, 25));
            const target = document.querySelector(".library-main");
            for (const type of ["dragenter", "dragover", "drop"])
              target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
            return true;)JS");
        std::printf("apng-dropped: the animated PNG dropped on the library page: %s\n",
                    dropped.dump().c_str());
        watch("apng-dropped", "after the drop");
        restart();
        watch("apng-dropped", "start again");
    }

    void library_300() {
        std::vector<Json> crosshairs;
        for (int i = 0; i < 300; ++i) {
            const Rgb colour{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i % 256),
                             static_cast<std::uint8_t>(i / 2)};
            crosshairs.push_back(crosshair("picture-" + std::to_string(i),
                                           "Picture " + std::to_string(i),
                                           data_url("image/png", still_png(4096, 4096, colour))));
        }
        write_library(crosshairs, "picture-0");
        restart();
        watch("library-300", "start");
        const Json scrolled = desktop().automation->eval("main", R"JS(
            const grid = document.querySelector(".card-grid");
            if (!grid) return "no grid";
            window.__scrolled = undefined;
            (async () => {
              const started = performance.now();
              const pace = 2400;
              for (const downwards of [true, false]) {
                const from = performance.now();
                for (;;) {
                  await new Promise((resolve) => requestAnimationFrame(resolve));
                  const end = grid.scrollHeight - grid.clientHeight;
                  const travelled = ((performance.now() - from) * pace) / 1000;
                  grid.scrollTop = downwards ? Math.min(end, travelled) : Math.max(0, end - travelled);
                  if (downwards ? grid.scrollTop >= end : grid.scrollTop <= 0) break;
                }
              }
              window.__scrolled = Math.round(performance.now() - started);
            })();
            return grid.scrollHeight;)JS");
        std::printf(
            "library-300: scrolling the grid of %s px top to bottom and back at 2400 px/s\n",
            scrolled.dump().c_str());
        watch("library-300", "while the grid scrolls and after");
        std::printf("  the scroll took %s ms\n",
                    desktop()
                        .automation->eval("main", "return window.__scrolled ?? 'longer'")
                        .dump()
                        .c_str());
        restart();
        watch("library-300", "start again");
    }

    // A large library without pictures: its file's text alone is what the start reads and
    // hands to the page. Three starts, as for the floor.
    void library_1000() {
        write_large_library(desktop(), 1000);
        // Each crosshair of 24 layers with outlines, blur and a fire animation, as a
        // library of a thousand of a user's own grows to.
        const Json size = desktop().automation->eval("main", R"JS(
            const host = window.__TARVEX__;
            const file = JSON.parse(await host.invoke("plugin:fs|read_text_file", {path: "library.json"}));
            const keys = Array.from({length: 11}, (_, i) => ({t: i * 25, v: 6 + i, ease: "linear"}));
            const anim = {trigger: "fire", activation: "press", onRelease: "reset", loop: false, duration: 400,
                          tracks: [{param: "gap", keys}]};
            const layers = file.crosshairs.find((crosshair) => crosshair.id === "layers-24").layers
                .map((layer) => ({...layer, anim}));
            const text = JSON.stringify({...file, crosshairs: file.crosshairs.map((crosshair) => ({...crosshair, layers}))});
            await host.invoke("plugin:fs|write_text_file", {path: "library.json"}, text);
            return text.length;)JS");
        std::printf(
            "library-1000: every crosshair of 24 animated layers, library.json of %.1f MB\n",
            size.get<double>() / 1e6);
        for (int run = 1; run <= 3; ++run) {
            restart();
            watch("library-1000", ("start " + std::to_string(run)).c_str());
            const Json read = desktop().automation->eval(
                "main",
                "const mark = performance.getEntriesByName('tarvex:library-read')[0];"
                "return mark ? performance.timeOrigin + mark.startTime : null;");
            if (read.is_number()) {
                std::printf("  the library was read %.0f ms after the launch\n",
                            read.get<double>() - launched_at_ms_);
            }
        }
    }

    // One crosshair of 24 picture layers, each its own 4096 x 4096 picture, active: at
    // the scale a picture layer is given, after the pages are loaded again, and at layer
    // scale 8 and crosshair scale 4, where each picture is drawn far larger than the
    // overlay and the previews.
    void layers_24() {
        std::vector<std::string> pictures;
        for (int i = 0; i < 24; ++i) {
            const Rgb colour{static_cast<std::uint8_t>(10 * i),
                             static_cast<std::uint8_t>(200 - 5 * i),
                             static_cast<std::uint8_t>(40 + 3 * i)};
            pictures.push_back(data_url("image/png", still_png(4096, 4096, colour)));
        }
        write_library({crosshair("pictures-24", "Twenty-four pictures", pictures, 0.05, 1)},
                      "pictures-24");
        restart();
        watch("layers-24", "start with it active");
        reload_pages();
        watch("layers-24", "after the main and overlay pages load again");
        write_library({crosshair("pictures-24", "Twenty-four pictures", pictures, 8, 4)},
                      "pictures-24");
        restart();
        watch("layers-24", "at layer scale 8 and crosshair scale 4");
        reload_pages();
        watch("layers-24", "at those scales, after the pages load again");
    }

    // One 4096 x 4096 picture drawn at 96 px, against the floor's figures.
    void picture_96() {
        const std::string picture = data_url("image/png", still_png(4096, 4096, {200, 40, 90}));
        // 4096 x 0.05 x 0.47 = 96 pixels.
        write_library({crosshair("picture-96", "Picture at 96 px", {picture}, 0.05, 0.47)},
                      "picture-96");
        restart();
        watch("picture-96", "start with it active");
    }

    // Loads the main window's and the overlay's pages again, as a user's reload would.
    void reload_pages() {
        desktop().reload_main();
        desktop().automation->eval("overlay",
                                   "setTimeout(() => location.reload(), 0); return true;");
        if (!desktop().automation->wait_ready("overlay", 60s))
            std::printf("  the overlay's page did not load again within 60 s\n");
    }

    void backdrop(const std::string& name, const std::string& picture) {
        std::printf("%s: the preview background is a picture of %.0f KiB\n", name.c_str(),
                    picture.size() * 0.75 / 1024);
        desktop().automation->eval(
            "main",
            "const key = 'tarvex.settings.v1';"
            "const s = JSON.parse(localStorage.getItem(key) ?? '{}');"
            "s.backdrop = 'custom'; s.customBackdrop = " +
                Json(picture).dump() +
                "; localStorage.setItem(key, JSON.stringify(s)); return true;");
        restart();
        watch(name, "start with it stored");
        restart();
        watch(name, "start again");
    }

    static Json crosshair(const std::string& id, const std::string& name,
                          const std::string& picture) {
        return crosshair(id, name, {picture}, 0.05, 1);
    }

    // A crosshair of one picture layer per picture, at layer scale `scale` and crosshair
    // scale `overall`.
    static Json crosshair(const std::string& id, const std::string& name,
                          const std::vector<std::string>& pictures, double scale, double overall) {
        Json layers = Json::array();
        for (const std::string& picture : pictures) {
            layers.push_back({{"name", "Picture " + std::to_string(layers.size() + 1)},
                              {"kind", "image"},
                              {"visible", true},
                              {"scale", scale},
                              {"image", picture}});
        }
        return {{"id", id},
                {"name", name},
                {"category", "Custom"},
                {"author", "You"},
                {"source", "local"},
                {"favorite", false},
                {"adjust", {{"scale", overall}}},
                {"layers", layers}};
    }

    // Writes library.json while the program is stopped.
    void write_library(const std::vector<Json>& crosshairs, const std::string& active) {
        desktop().automation.reset();
        desktop().program.reset();
        const auto folder = desktop().home.root / "config" / "io.tarvex.desktop";
        std::filesystem::create_directories(folder);
        const Json file{{"version", 1},
                        {"activeId", active},
                        {"categories", Json::array()},
                        {"seenBuiltins", Json::array()},
                        {"crosshairs", crosshairs}};
        const std::string text = file.dump();
        std::ofstream(folder / "library.json") << text;
        std::printf("  library.json of %zu crosshairs: %.0f KiB\n", crosshairs.size(),
                    text.size() / 1024.0);
    }

    // Ends the program and starts it again in the same folders; prints how long until the
    // main window's page answers.
    void restart() {
        desktop().automation.reset();
        // The web processes of a program that was ended may outlive it for a while: a new
        // start waits for them, so that it is measured alone.
        const std::vector<int> before = bench::descendant_processes(desktop().program->pid());
        desktop().program.reset();
        const bool gone = eventually(
            [&] {
                return std::all_of(before.begin(), before.end(),
                                   [](int pid) { return bench::process_name(pid).empty(); });
            },
            10s);
        if (!gone) {
            for (const int pid : before)
                ::kill(pid, SIGKILL);
        }
        const auto launched = Clock::now();
        launched_at_ms_ = std::chrono::duration<double, std::milli>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        desktop().program.emplace(std::vector<std::string>{}, desktop().home.environment());
        desktop().automation.emplace(desktop().home.root / "automation.sock");
        if (!desktop().automation->wait_ready("main", 90s)) {
            std::printf("  the main window's page did not answer within 90 s of the start\n");
            return;
        }
        std::printf("  started: the main window's page answered %.0f ms after the launch\n",
                    ms_since(launched));
    }

    // Asks the main window for an answer every 100 ms for 20 s, reading the memory of
    // every process meanwhile.
    void watch(const std::string& name, const char* phase) {
        MemoryWatch memory(desktop().program->pid(), kStopMib);
        // The web processes' CPU: a picture an engine keeps playing keeps a core busy.
        std::vector<int> web;
        for (const int pid : bench::descendant_processes(desktop().program->pid())) {
            if (bench::process_name(pid) == "WebKitWebProces")
                web.push_back(pid);
        }
        const bench::CpuMeter cpu(web);
        Watched seen;
        // The page's own longest stall, measured in the page: an answer also waits for the
        // program's thread and the channel, which a loaded machine slows too.
        desktop().automation->request(
            {{"op", "eval"}, {"window", "main"}, {"script", kStallProbe}});
        const auto start = Clock::now();
        const auto end = start + kWatch;
        while (Clock::now() < end && !memory.stopped()) {
            const auto asked = Clock::now();
            const Json answer = desktop().automation->request(
                {{"op", "eval"}, {"window", "main"}, {"script", kAsk}});
            const double took = ms_since(asked);
            if (!answer.value("ok", false)) {
                ++seen.failed;
                if (memory.stopped())
                    break;
                // A late answer would be read as the next one's: start a fresh channel.
                desktop().automation.reset();
                try {
                    desktop().automation.emplace(desktop().home.root / "automation.sock");
                } catch (const std::exception&) {
                    break;
                }
            } else {
                ++seen.answers;
                for (const Json& text : answer["value"]) {
                    if (std::find(seen.told.begin(), seen.told.end(), text) == seen.told.end())
                        seen.told.push_back(text.get<std::string>());
                }
            }
            if (took > seen.slowest_ms)
                seen.slowest_at_s = std::chrono::duration<double>(asked - start).count();
            seen.slowest_ms = std::max(seen.slowest_ms, took);
            if (took > kAnswerTargetMs)
                ++seen.late;
            std::this_thread::sleep_until(asked + kAskEvery);
        }
        const Json stall =
            desktop().automation
                ? desktop().automation->request({{"op", "eval"},
                                                 {"window", "main"},
                                                 {"script", "return window.__stall ?? null"}})
                : Json{};
        const double stall_ms = stall.value("ok", false) && stall["value"].is_number()
                                    ? stall["value"].get<double>()
                                    : -1;
        std::string cpu_text;
        const std::vector<double> shares = cpu.percent_of_core();
        for (std::size_t i = 0; i < web.size(); ++i) {
            cpu_text += (cpu_text.empty() ? "" : ", ") + std::to_string(web[i]) + " " +
                        std::to_string(static_cast<int>(shares[i] + 0.5)) + " %";
        }
        const auto [peaks, most] = memory.peaks();
        std::printf(
            "%s, %s: slowest answer %.0f ms (asked %.1f s in), %d over 1 s, %d answered, %d "
            "unanswered, the page's longest stall %.0f ms; web processes' CPU, of one core: "
            "%s; peak resident MiB: %s; at the end: %s; most %ld MiB%s (targets: every answer "
            "within %.0f ms, every process under %ld MB; load %s)\n",
            name.c_str(), phase, seen.slowest_ms, seen.slowest_at_s, seen.late, seen.answers,
            seen.failed, stall_ms, cpu_text.c_str(), peaks.c_str(), memory.lasts().c_str(), most,
            memory.stopped()
                ? (", stopped: a process passed " + std::to_string(kStopMib) + " MiB after " +
                   std::to_string(memory.stopped_after()).substr(0, 4) + " s")
                      .c_str()
                : "",
            kAnswerTargetMs, kResidentTargetMib, load_average().c_str());
        for (const std::string& text : seen.told)
            std::printf("  the page said: %s\n", text.c_str());
        std::fflush(stdout);
        if (memory.stopped() || !desktop().automation)
            restart();
    }

    ProgramOverGame* desktop_ = nullptr;
    // The last launch, on the clock the page's performance.timeOrigin counts from.
    double launched_at_ms_ = 0;
};

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    std::vector<std::string> chosen(argv + 1, argv + argc);
    if (chosen.empty()) {
        for (const auto& [name, run] : tarvex::e2e::PictureBudget::cases())
            chosen.push_back(name);
        // The floor first: it is what the other cases are read against.
        std::stable_partition(chosen.begin(), chosen.end(),
                              [](const std::string& name) { return name == "floor"; });
    }
    std::printf("picture budget: load %s\n", tarvex::e2e::load_average().c_str());
    int failed = 0;
    for (const std::string& name : chosen) {
        try {
            tarvex::e2e::PictureBudget budget;
            budget.run_case(name);
        } catch (const std::exception& error) {
            std::printf("%s: %s\n", name.c_str(), error.what());
            ++failed;
        }
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
