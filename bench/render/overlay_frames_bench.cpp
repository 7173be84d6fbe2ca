// The overlay window's frames in the real program under WebKitGTK, over a stand-in game:
// what a frame costs while the crosshairs of crosshairs.json animate, how many frames a
// still crosshair draws, and the frame interval while the main page runs long tasks, for
// each way of drawing the transparent window (WebKit compositing on and off) and with
// one web process for all windows, and the memory of each; then, where nothing blends
// the screen, the overlay cut to its drawing beside the same overlay blended. Run on a
// private desktop, where it starts a compositing manager of its own (a run's name,
// composited, direct, shared or cut, runs that one alone):
//   scripts/with-desktop -- build/app/bench/render/overlay_frames_bench [run]
//
// A frame's cost is the time of the overlay's animation-frame callback (stepping, posing
// and drawing; its canvas draws as it is called), read with WebKit's clock of whole
// milliseconds, and the CPU time all in (the program, its web processes, the X server
// and the compositor) divided by the frames drawn. Beside it stands a floor: a bare
// WebKit program whose 512 x 512 transparent window animates one dot, drawn the same way.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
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

// Wraps the overlay page's animation-frame callbacks to record each frame in which they
// ran and how long they took together; the page asks for every frame through
// window.requestAnimationFrame. The crosshairs published to the page meanwhile are
// counted.
constexpr const char* kInstallProbe = R"JS(
    if (!window.__frameProbe) {
        const probe = { stamps: [], costs: [], published: 0 };
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => request((time) => {
            const start = performance.now();
            callback(time);
            const cost = performance.now() - start;
            if (probe.stamps.at(-1) === time) {
                probe.costs[probe.costs.length - 1] += cost;
            } else {
                probe.costs.push(cost);
                probe.stamps.push(time);
            }
        });
        window.__TARVEX__.listen("tarvex://active", () => probe.published++);
        window.__frameProbe = probe;
    }
    window.__frameProbe.stamps = [];
    window.__frameProbe.costs = [];
    window.__frameProbe.published = 0;
    return true;)JS";

struct Frames {
    std::vector<double> costs;
    std::vector<double> intervals;
    int published = 0;  // crosshairs published to the overlay
    double web_cpu_ms = 0;
    double all_in_cpu_ms = 0;  // web processes, program, X server and compositor
    double seconds = 0;
};

// The desktop's X server and compositing manager (the desktop's or the benchmark's own),
// whose work for a window counts in its cost.
std::vector<int> desktop_processes() {
    const int server = desktop_process("Xvfb");
    if (server == 0)
        ProgramOverGame::fail("run me with scripts/with-desktop");
    std::vector<int> pids{server};
    if (const int compositor = desktop_process("xcompmgr"))
        pids.push_back(compositor);
    for (const int child : bench::child_processes(::getpid())) {
        if (bench::process_name(child) == "xcompmgr")
            pids.push_back(child);
    }
    return pids;
}

double cpu_ms_of(const std::vector<int>& pids) {
    double total = 0;
    for (const int pid : pids)
        total += bench::cpu_time_ms(pid);
    return total;
}

// One way of drawing the transparent window, as the program and the floor name it.
struct Pipeline {
    const char* name;
    const char* description;
};
constexpr Pipeline kComposited{"composited", "WebKit compositing on"};
constexpr Pipeline kDirect{"direct", "WebKit compositing off"};

class OverlayBench {
  public:
    OverlayBench(const bench::WebProcessModel& processes, const Pipeline* pipeline)
        : desktop_({}, environment_for(processes, pipeline)), automation_(*desktop_.automation) {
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
        const double all_in_before = all_in_cpu_ms();
        const auto start = Clock::now();
        if (main_script.empty())
            std::this_thread::sleep_for(length);
        else
            automation_.eval("main", main_script);
        Frames frames;
        frames.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        frames.web_cpu_ms = web_cpu_ms() - cpu_before;
        frames.all_in_cpu_ms = all_in_cpu_ms() - all_in_before;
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
        frames.published = probe["published"].get<int>();
        return frames;
    }

    // Waits until the overlay window is cut to its drawing, or whole.
    void wait_cut(bool cut) {
        if (!eventually(
                [&] {
                    return automation_.eval("overlay",
                                            "return await window.__TARVEX__.invoke("
                                            "'host.window.cut', {});") == cut;
                },
                10s))
            throw std::runtime_error(cut ? "the overlay is not cut to its drawing"
                                         : "the overlay is not whole again");
    }

    // Runs a script in the main page; false when it did not return true.
    bool in_main(const std::string& script) { return automation_.eval("main", script) == true; }

    Json in_overlay(const std::string& script) { return automation_.eval("overlay", script); }

    void open_arcade() {
        automation_.invoke("main", "arcade_open", Json::object());
        if (!automation_.wait_ready("arcade", 30s))
            throw std::runtime_error("the arcade did not open");
    }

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

    double all_in_cpu_ms() const {
        std::vector<int> pids = bench::descendant_processes(desktop_.program->pid());
        pids.push_back(desktop_.program->pid());
        for (const int pid : desktop_processes())
            pids.push_back(pid);
        return cpu_ms_of(pids);
    }

    static std::map<std::string, std::string> environment_for(
        const bench::WebProcessModel& processes, const Pipeline* pipeline) {
        std::map<std::string, std::string> environment;
        bench::choose(environment, processes);
        if (pipeline)
            environment["TARVEX_OVERLAY_PIPELINE"] = pipeline->name;
        return environment;
    }

    ProgramOverGame desktop_;
    Automation& automation_;
};

// What a frame costs a floor program: the same pipeline with nothing but one dot to draw.
struct FloorCost {
    double all_in_ms_per_frame = 0;
    double frames_per_second = 0;
};

// The targets of the benchmark's crosshairs, by their key in crosshairs.json.
void print_all_in_target(const std::string& key, double per_frame, const FloorCost* floor) {
    if (key == "rainbowDot") {
        std::printf(" (target at most 3 ms");
        if (floor && floor->all_in_ms_per_frame > 0) {
            std::printf(" and within 1.5 x the floor's %.2f ms: %.2f x", floor->all_in_ms_per_frame,
                        per_frame / floor->all_in_ms_per_frame);
        }
        std::printf(")");
    } else if (key == "partlyAnimated") {
        std::printf(" (target at most 7 ms)");
    }
}

void report_cost(const std::string& key, const char* what, const Frames& frames,
                 const FloorCost* floor) {
    std::printf("  %s: %zu frames in %.1f s\n", what, frames.costs.size(), frames.seconds);
    std::printf(
        "    frame callback: median %.0f ms, p95 %.0f ms, mean %.2f ms (target: median under 4 ms, "
        "p95 under twice the median)\n",
        at(frames.costs, 0.5), at(frames.costs, 0.95), mean(frames.costs));
    const double count = std::max<double>(1, frames.costs.size());
    std::printf("    CPU per frame: web processes %.2f ms; all in %.2f ms",
                frames.web_cpu_ms / count, frames.all_in_cpu_ms / count);
    print_all_in_target(key, frames.all_in_cpu_ms / count, floor);
    std::printf("\n    frame interval median %.0f ms, p95 %.0f ms%s\n", at(frames.intervals, 0.5),
                at(frames.intervals, 0.95),
                key == "animated" ? " (target: 60 frames a second, p95 under 18 ms)" : "");
}

// The floor program in one pipeline, asked for the frames its page has drawn.
class DotFloor {
  public:
    explicit DotFloor(const Pipeline& pipeline)
        : count_file_(std::filesystem::temp_directory_path() /
                      ("animated-dot-frames-" + std::to_string(::getpid()))) {
        std::string program = ANIMATED_DOT_FLOOR;
        std::string name = pipeline.name;
        std::string file = count_file_.string();
        char* arguments[] = {program.data(), name.data(), file.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
            throw std::runtime_error("cannot start the floor program");
    }
    ~DotFloor() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::filesystem::remove(count_file_);
    }
    DotFloor(const DotFloor&) = delete;
    DotFloor& operator=(const DotFloor&) = delete;

    // The frames drawn so far; nullopt when the program does not answer in time.
    std::optional<long> frames() {
        std::filesystem::remove(count_file_);
        ::kill(pid_, SIGUSR2);
        const auto end = Clock::now() + 5s;
        while (Clock::now() < end) {
            long count = -1;
            if (std::ifstream(count_file_) >> count)
                return count;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    double all_in_cpu_ms() const {
        std::vector<int> pids = bench::descendant_processes(pid_);
        pids.push_back(pid_);
        for (const int pid : desktop_processes())
            pids.push_back(pid);
        return cpu_ms_of(pids);
    }

  private:
    std::filesystem::path count_file_;
    pid_t pid_ = -1;
};

FloorCost measure_floor(const Pipeline& pipeline) {
    DotFloor floor(pipeline);
    // Asked before it has started, the program would end; its page loads (slowly on a
    // busy machine) and its first frames pass.
    std::this_thread::sleep_for(5s);
    if (!eventually([&] { return floor.frames().value_or(0) > 0; }, 60s))
        throw std::runtime_error("the floor program draws no frames");
    std::this_thread::sleep_for(kWarmUp);
    const std::optional<long> frames_before = floor.frames();
    const double cpu_before = floor.all_in_cpu_ms();
    const auto start = Clock::now();
    std::this_thread::sleep_for(kSample);
    const std::optional<long> frames_after = floor.frames();
    if (!frames_before || !frames_after)
        throw std::runtime_error("the floor program does not count its frames");
    const long frames = *frames_after - *frames_before;
    const double cpu = floor.all_in_cpu_ms() - cpu_before;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    FloorCost cost{frames > 0 ? cpu / frames : 0, frames / seconds};
    std::printf(
        "  floor, a bare WebKit program whose 512 x 512 transparent window animates one dot: "
        "%.1f frames a second, all in %.2f ms of CPU per frame\n",
        cost.frames_per_second, cost.all_in_ms_per_frame);
    return cost;
}

void report_interval(const char* what, const Frames& frames) {
    std::printf("  %s: %zu frames in %.1f s, interval median %.0f ms, p95 %.0f ms, max %.0f ms\n",
                what, frames.costs.size(), frames.seconds, at(frames.intervals, 0.5),
                at(frames.intervals, 0.95), at(frames.intervals, 1));
}

// Script for the overlay page: what one blurred 14 x 24 box and one blurred ring of radius
// 72 (a circle layer of the benchmark's crosshairs) cost on a canvas like the overlay's,
// drawn as the renderer blurs (through a shadow), by blur (canvas pixels). A blur works
// on the shape's whole bounding box, so a wide hollow shape costs by its box.
constexpr const char* kBlurCost = R"JS(
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 512;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    const shift = 1 << 16;
    const perDraw = (draws, draw) => {
        const start = performance.now();
        for (let i = 0; i < draws; i++) draw(i);
        // Reading a pixel waits for what was drawn.
        ctx.getImageData(0, 0, 1, 1);
        return ((performance.now() - start) * 1000) / draws;
    };
    const costs = [];
    for (const blur of [0, 0.5, 1, 1.5, 2, 3]) {
        ctx.setTransform(1, 0, 0, 1, shift, 0);
        ctx.shadowOffsetX = -shift;
        ctx.shadowBlur = 2 * blur;
        ctx.shadowColor = "rgba(56, 242, 139, 0.9)";
        ctx.fillStyle = "#000";
        ctx.strokeStyle = "#000";
        ctx.lineWidth = 4;
        const box = perDraw(400, (i) => ctx.fillRect(20 + (i % 20) * 24, 20 + (i % 13) * 36, 14, 24));
        const ring = perDraw(40, (i) => {
            ctx.beginPath();
            ctx.arc(256 + (i % 5) * 0.2, 256, 72, 0, 2 * Math.PI);
            ctx.stroke();
        });
        costs.push([blur, box, ring]);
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

// A run of the program; `pipeline` null: the pipeline the program chooses.
void run(const bench::WebProcessModel& processes, const Pipeline* pipeline,
         const Json& crosshairs) {
    std::printf("%s, %s:\n", processes.description,
                pipeline ? pipeline->description : "the drawing the program chooses");
    std::optional<FloorCost> floor;
    if (pipeline)
        floor = measure_floor(*pipeline);
    OverlayBench bench(processes, pipeline);
    for (const auto& [key, crosshair] : crosshairs.items()) {
        bench.show(crosshair);
        std::this_thread::sleep_for(kWarmUp);
        report_cost(key, crosshair["name"].get<std::string>().c_str(), bench.sample(kSample),
                    floor ? &*floor : nullptr);
    }

    const Json blur_costs = bench.in_overlay(kBlurCost);
    std::printf("  one blurred 14 x 24 box / ring of radius 72, by blur:");
    for (const Json& blur_cost : blur_costs)
        std::printf(" %g px %.0f / %.0f us;", blur_cost[0].get<double>(),
                    blur_cost[1].get<double>(), blur_cost[2].get<double>());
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
    const Frames dragged = bench.sample(kSample, kEditorDrag);
    report_interval("overlay while a layer is dragged in the editor (target p95 under 20 ms)",
                    dragged);
    std::printf("    frame callback median %.0f ms, p95 %.0f ms; %d crosshairs published to it\n",
                at(dragged.costs, 0.5), at(dragged.costs, 0.95), dragged.published);
    std::printf("  memory of the program and its web processes (main and overlay): PSS %.0f MiB\n",
                bench.memory_mib());
    bench.open_arcade();
    std::this_thread::sleep_for(5s);
    std::printf("  memory with main, overlay and arcade open: PSS %.0f MiB\n", bench.memory_mib());
}

// The drawing the program chooses over a desktop whose compositing manager (the
// benchmark's own) blends the overlay, then over the same desktop without it, where the
// overlay is cut to what it draws: each crosshair's frames both ways, side by side.
void run_cut(std::optional<CompositingManager>& blending, const Json& crosshairs) {
    std::printf("%s, the drawing the program chooses, blended and cut to its drawing:\n",
                bench::kOnePerWindow.description);
    if (!blending) {
        std::printf("  (run me without --compositor: I stop my own compositing manager)\n");
        return;
    }
    OverlayBench bench(bench::kOnePerWindow, nullptr);
    for (const auto& [key, crosshair] : crosshairs.items()) {
        const std::string name = crosshair["name"].get<std::string>();
        if (!blending)
            blending.emplace();
        bench.wait_cut(false);
        bench.show(crosshair);
        std::this_thread::sleep_for(kWarmUp);
        const Frames blended = bench.sample(kSample);
        report_cost(key, (name + ", blended").c_str(), blended, nullptr);
        blending.reset();
        bench.wait_cut(true);
        std::this_thread::sleep_for(kWarmUp);
        const Frames cut = bench.sample(kSample);
        report_cost(key, (name + ", cut to its drawing").c_str(), cut, nullptr);
        const auto per_frame = [](const Frames& frames) {
            return frames.all_in_cpu_ms / std::max<double>(1, frames.costs.size());
        };
        if (per_frame(blended) > 0) {
            std::printf("    cut / blended, CPU per frame all in: %.2f x (target at most 1.5 x)\n",
                        per_frame(cut) / per_frame(blended));
        }
    }
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    using namespace tarvex::e2e;
    // One run alone when named: composited, direct, shared or cut.
    const std::string only = argc > 1 ? argv[1] : "";
    const auto wanted = [&](const char* part) { return only.empty() || only == part; };
    try {
        const tarvex::Json crosshairs = bench_crosshairs();
        // A desktop without a compositing manager gets the benchmark's own, which the
        // cut run stops and starts.
        std::optional<CompositingManager> blending;
        if (desktop_process("xcompmgr") == 0)
            blending.emplace();
        for (const Pipeline& pipeline : {kComposited, kDirect}) {
            if (wanted(pipeline.name))
                run(tarvex::bench::kOnePerWindow, &pipeline, crosshairs);
        }
        if (wanted("shared"))
            run(tarvex::bench::kAllShared, nullptr, crosshairs);
        if (wanted("cut"))
            run_cut(blending, crosshairs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "overlay_frames_bench: %s\n", error.what());
        return 1;
    }
}
