// The overlay window's frames in the real program under WebKitGTK, over a stand-in game:
// what a frame costs while the crosshairs of crosshairs.json animate, how many frames a
// still crosshair draws, and the frame interval while the main page runs long tasks, with
// the overlay's page in a web process of its own and with one web process for all
// windows, and the memory of each. Run on a private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/render/overlay_frames_bench
//
// A frame's cost is the time of the overlay's animation-frame callback (stepping, posing
// and drawing; its canvas draws as it is called), read with WebKit's clock of whole
// milliseconds, and the CPU time of the web processes divided by the frames drawn.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "desktop.h"
#include "editor_page.h"
#include "proc_figures.h"
#include "program_over_game.h"
#include "web_processes.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWarmUp = 1500ms;
constexpr auto kSample = 5s;

Json bench_crosshairs() {
    std::ifstream file(CROSSHAIRS_JSON);
    auto parsed = parse_json_document(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    if (auto* document = std::get_if<JsonDocument>(&parsed))
        return document->value;
    throw std::runtime_error("cannot read " CROSSHAIRS_JSON);
}

double at(std::vector<double> values, double quantile) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(quantile * values.size()))];
}

double mean(const std::vector<double>& values) {
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Wraps the overlay page's animation-frame callbacks to record when each ran and how
// long it took; the page asks for every frame through window.requestAnimationFrame.
constexpr const char* kInstallProbe = R"JS(
    if (!window.__frameProbe) {
        const probe = { stamps: [], costs: [] };
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => request((time) => {
            const start = performance.now();
            callback(time);
            probe.costs.push(performance.now() - start);
            probe.stamps.push(time);
        });
        window.__frameProbe = probe;
    }
    window.__frameProbe.stamps = [];
    window.__frameProbe.costs = [];
    return true;)JS";

struct Frames {
    std::vector<double> costs;
    std::vector<double> intervals;
    double web_cpu_ms = 0;
    double seconds = 0;
};

class OverlayBench {
  public:
    explicit OverlayBench(const bench::WebProcessModel& processes)
        : desktop_({}, environment_for(processes)), automation_(*desktop_.automation) {
        automation_.settle();
        automation_.eval("overlay", kInstallProbe);
    }

    // Shows a crosshair record (layers given as in a crosshair file) on the overlay.
    void show(const Json& crosshair) {
        const Json payload = {{"crosshair", crosshair},
                              {"aimMode", "none"},
                              {"aimCrosshair", nullptr},
                              {"hud", Json::array()}};
        automation_.eval("main", "await window.__TARVEX__.emitTo('overlay', 'tarvex://active', " +
                                     payload.dump() + "); return true;");
    }

    // The overlay's frames over `length`, or while `main_script` runs in the main page.
    Frames sample(std::chrono::milliseconds length, const std::string& main_script = "") {
        automation_.eval("overlay", kInstallProbe);
        const double cpu_before = web_cpu_ms();
        const auto start = Clock::now();
        if (main_script.empty())
            std::this_thread::sleep_for(length);
        else
            automation_.eval("main", main_script);
        Frames frames;
        frames.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        frames.web_cpu_ms = web_cpu_ms() - cpu_before;
        const Json probe = automation_.eval("overlay", "return window.__frameProbe");
        double previous = -1;
        for (const Json& stamp : probe["stamps"]) {
            const double time = stamp.get<double>();
            if (previous >= 0)
                frames.intervals.push_back(time - previous);
            previous = time;
        }
        for (const Json& cost : probe["costs"])
            frames.costs.push_back(cost.get<double>());
        return frames;
    }

    // Runs a script in the main page; false when it did not return true.
    bool in_main(const std::string& script) { return automation_.eval("main", script) == true; }

    Json in_overlay(const std::string& script) { return automation_.eval("overlay", script); }

    // Proportional set size of the program and its web processes, in MiB.
    double memory_mib() const {
        long total = bench::memory_of(desktop_.program->pid()).pss_kib;
        for (int child : bench::child_processes(desktop_.program->pid()))
            total += bench::memory_of(child).pss_kib;
        return total / 1024.0;
    }

  private:
    double web_cpu_ms() const {
        double total = 0;
        for (int child : bench::child_processes(desktop_.program->pid()))
            total += bench::cpu_time_ms(child);
        return total;
    }

    static std::map<std::string, std::string> environment_for(
        const bench::WebProcessModel& processes) {
        std::map<std::string, std::string> environment;
        bench::choose(environment, processes);
        return environment;
    }

    ProgramOverGame desktop_;
    Automation& automation_;
};

void report_cost(const char* what, const Frames& frames) {
    std::printf("  %s: %zu frames in %.1f s\n", what, frames.costs.size(), frames.seconds);
    std::printf(
        "    frame callback: median %.0f ms, p95 %.0f ms, mean %.2f ms (target: median under 4 ms, "
        "p95 under twice the median)\n",
        at(frames.costs, 0.5), at(frames.costs, 0.95), mean(frames.costs));
    std::printf(
        "    web processes' CPU per frame: %.2f ms; frame interval median %.0f ms, p95 %.0f ms\n",
        frames.costs.empty() ? 0 : frames.web_cpu_ms / frames.costs.size(),
        at(frames.intervals, 0.5), at(frames.intervals, 0.95));
}

void report_interval(const char* what, const Frames& frames) {
    std::printf("  %s: %zu frames in %.1f s, interval median %.0f ms, p95 %.0f ms, max %.0f ms\n",
                what, frames.costs.size(), frames.seconds, at(frames.intervals, 0.5),
                at(frames.intervals, 0.95), at(frames.intervals, 1));
}

// Script for the overlay page: what one blurred 14 x 24 box costs on a canvas like the
// overlay's, drawn as the renderer blurs (through a shadow), by blur (canvas pixels).
constexpr const char* kBlurCost = R"JS(
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 512;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    const shift = 1 << 16;
    const costs = [];
    for (const blur of [0, 0.5, 1, 1.5, 2, 3]) {
        ctx.setTransform(1, 0, 0, 1, shift, 0);
        ctx.shadowOffsetX = -shift;
        ctx.shadowBlur = 2 * blur;
        ctx.shadowColor = "rgba(56, 242, 139, 0.9)";
        ctx.fillStyle = "#000";
        const draws = 400;
        const start = performance.now();
        for (let i = 0; i < draws; i++) ctx.fillRect(20 + (i % 20) * 24, 20 + (i % 13) * 36, 14, 24);
        // Reading a pixel waits for what was drawn.
        ctx.getImageData(0, 0, 1, 1);
        costs.push([blur, ((performance.now() - start) * 1000) / draws]);
    }
    return costs;)JS";

// Script for the main page: drags the selected layer across the editor's canvas for 5 s,
// with pointer events as a mouse sends them (one every 8 ms), so that the editor redraws
// and publishes the edited crosshair to the overlay all along.
constexpr const char* kEditorDrag = R"JS(
    const canvas = document.querySelector("canvas[aria-label='Crosshair canvas']");
    if (!canvas) throw new Error("no editor canvas");
    const box = canvas.getBoundingClientRect();
    const at = (dx, dy) => ({ clientX: box.left + box.width / 2 + dx, clientY: box.top + box.height / 2 + dy,
                              pointerId: 1, pointerType: "mouse", isPrimary: true, bubbles: true });
    const send = (type, dx, dy, buttons) =>
        canvas.dispatchEvent(new PointerEvent(type, { ...at(dx, dy), button: 0, buttons }));
    const published = () => localStorage.getItem("tarvex.active.v1");
    const before = published();
    send("pointerdown", 0, 0, 1);
    const end = performance.now() + 5000;
    let moves = 0;
    while (performance.now() < end) {
        moves++;
        send("pointermove", 40 * Math.sin(moves / 40), 30 * Math.sin(moves / 25), 1);
        await new Promise((resolve) => setTimeout(resolve, 8));
    }
    const moved = published() !== before;
    send("pointerup", 0, 0, 0);
    if (!moved) throw new Error("the drag did not change the crosshair");
    return true;)JS";

// Script for the main page: tasks of `task_ms` with `gap_ms` between them, for 5 s.
std::string long_tasks(int task_ms, int gap_ms) {
    return "const end = performance.now() + 5000; "
           "while (performance.now() < end) { "
           "  const start = performance.now(); while (performance.now() - start < " +
           std::to_string(task_ms) +
           ") {} "
           "  await new Promise((resolve) => setTimeout(resolve, " +
           std::to_string(gap_ms) + ")); } return true;";
}

void run(const bench::WebProcessModel& processes, const Json& crosshairs) {
    std::printf("%s:\n", processes.description);
    OverlayBench bench(processes);
    for (const auto& [name, crosshair] : crosshairs.items()) {
        bench.show(crosshair);
        std::this_thread::sleep_for(kWarmUp);
        report_cost(crosshair["name"].get<std::string>().c_str(), bench.sample(kSample));
    }

    const Json blur_costs = bench.in_overlay(kBlurCost);
    std::printf("  one blurred 14 x 24 box, by blur:");
    for (const Json& blur_cost : blur_costs)
        std::printf(" %g px %.0f us;", blur_cost[0].get<double>(), blur_cost[1].get<double>());
    std::printf("\n");

    // The same layers standing still: no animation, no rainbow.
    Json still = crosshairs["animated"];
    for (Json& layer : still["layers"]) {
        layer.erase("anim");
        layer["rainbow"] = 0;
    }
    bench.show(still);
    std::this_thread::sleep_for(kWarmUp);
    const Frames idle = bench.sample(2s);
    std::printf("  still crosshair: %.1f frames drawn per idle second (target 0)\n",
                idle.costs.size() / idle.seconds);

    // A busy main page, as while the editor follows a drag: tasks of 12 ms at display
    // pace, then tasks of 50 ms. The overlay animates a crosshair that costs little to
    // draw, so that its frame interval shows what the main page takes from it.
    bench.show(crosshairs["rainbowDot"]);
    std::this_thread::sleep_for(kWarmUp);
    report_interval("overlay while the main page runs 12 ms tasks every 16 ms",
                    bench.sample(kSample, long_tasks(12, 4)));
    report_interval("overlay while the main page runs 50 ms tasks",
                    bench.sample(kSample, long_tasks(50, 4)));
    std::printf("  memory of the program and its web processes (main and overlay): PSS %.0f MiB\n",
                bench.memory_mib());

    // The editor busy: the selected layer of the active crosshair turns on its own
    // ("Spin"), so the overlay animates what the editor publishes while it is dragged
    // (on the Constructor tab: the Animation tab's canvas edits keys, not the layer).
    if (!bench.in_main(editor_page::open()) || !bench.in_main(editor_page::animate("Spin")) ||
        !bench.in_main(editor_page::kFind +
                       "(await find('[role=tab]', 'Constructor')).click(); return true;"))
        throw std::runtime_error("the editor did not open");
    std::this_thread::sleep_for(kWarmUp);
    report_interval("overlay while a layer is dragged in the editor (target p95 under 20 ms)",
                    bench.sample(kSample, kEditorDrag));
    std::printf("  memory of the program and its web processes (main and overlay): PSS %.0f MiB\n",
                bench.memory_mib());
}

}  // namespace
}  // namespace tarvex::e2e

int main() {
    using namespace tarvex::e2e;
    try {
        const tarvex::Json crosshairs = bench_crosshairs();
        run(tarvex::bench::kOnePerWindow, crosshairs);
        run(tarvex::bench::kAllShared, crosshairs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "overlay_frames_bench: %s\n", error.what());
        return 1;
    }
}
