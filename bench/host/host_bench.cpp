// The desktop host's figures: start-up to the overlay page's "tarvex://overlay-ready",
// the round trip of a command from a page, and the memory of the program and its web
// processes with the three windows open, as the program runs and with each of the
// settings that keep it small left out in turn, beside three trivial pages in a bare
// WebKit program. Run on a private desktop:
//   scripts/with-desktop --compositor -- build/app/bench/host/host_bench [memory]
// `memory-detail [samples]` measures once, with the environment's settings, and shows
// where each process's memory lies.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop.h"
#include "proc_figures.h"
#include "web_processes.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Run {
    FreshHome home;
    std::optional<Program> program;
    std::optional<Automation> automation;
    double overlay_ready_ms = 0;

    explicit Run(const bench::WebProcessModel& processes,
                 const std::map<std::string, std::string>& extra = {}) {
        auto environment = home.environment();
        bench::choose(environment, processes);
        environment.insert(extra.begin(), extra.end());
        const auto start = Clock::now();
        program.emplace(std::vector<std::string>{}, environment);
        automation.emplace(home.root / "automation.sock");
        const bool ready = eventually(
            [&] {
                const Json events = automation->value({{"op", "events"}});
                return std::find(events.begin(), events.end(), "tarvex://overlay-ready") !=
                       events.end();
            },
            30s);
        overlay_ready_ms =
            ready ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
    }
};

void start_up(const bench::WebProcessModel& processes) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(Run(processes).overlay_ready_ms);
    std::printf("start to overlay-ready, fresh folders, %s, 5 runs (ms):", processes.description);
    for (double t : times)
        std::printf(" %.0f", t);
    std::printf("\n  median %.0f ms (target under 1500 ms)\n", median(times));
}

void round_trip() {
    Run run(bench::kOnePerWindow);
    // performance.now() is coarse in WebKit, so calls are timed in batches of ten.
    const Json batches = run.automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        for (let i = 0; i < 50; i++) await host.invoke("runtime_info", {});
        const batches = [];
        for (let b = 0; b < 100; b++) {
            const start = performance.now();
            for (let i = 0; i < 10; i++) await host.invoke("runtime_info", {});
            batches.push((performance.now() - start) / 10);
        }
        return batches;)JS");
    std::vector<double> per_call;
    for (const Json& batch : batches)
        per_call.push_back(batch.get<double>());
    const double mean = std::accumulate(per_call.begin(), per_call.end(), 0.0) / per_call.size();
    std::sort(per_call.begin(), per_call.end());
    std::printf("runtime_info round trip from the main page, 1000 calls in batches of 10:\n");
    std::printf(
        "  median %.3f ms, mean %.3f ms, slowest batch %.3f ms per call (target under 1 ms)\n",
        median(per_call), mean, per_call.back());
}

// Memory of the program and all its processes, sampled every second from 20 s to 50 s
// after the three windows are open (WebKit lets go of its start-up memory in steps over
// the first twenty seconds): the median of the samples, in MiB. PSS splits each shared
// page among all the processes that map it, so it falls when other programs on the
// machine load the same libraries; the PSS the program would have alone does not.
struct ProcessMemory {
    std::string name;
    bench::Memory memory;
    std::vector<bench::MappingMemory> by_mapping;
};

struct MemoryFigures {
    double pss = 0;
    double pss_alone = 0;
    double private_memory = 0;  // not shared with any other process
    int processes = 0;
    std::vector<double> private_samples;  // in the order taken
    std::vector<ProcessMemory> last_sample;
};

// Samples the memory of a process and all its descendants once a second.
MemoryFigures memory_of_tree(int root, int samples) {
    std::vector<double> pss;
    std::vector<double> pss_alone;
    MemoryFigures figures;
    for (int sample = 0; sample < samples; ++sample) {
        std::vector<int> pids = bench::descendant_processes(root);
        pids.push_back(root);
        long pss_kib = 0;
        long private_kib = 0;
        for (const int pid : pids) {
            const bench::Memory memory = bench::memory_of(pid);
            pss_kib += memory.pss_kib;
            private_kib += memory.private_kib;
        }
        pss.push_back(pss_kib / 1024.0);
        pss_alone.push_back(bench::own_pss_kib(pids) / 1024.0);
        figures.private_samples.push_back(private_kib / 1024.0);
        figures.processes = static_cast<int>(pids.size());
        if (sample == samples - 1) {
            for (const int pid : pids) {
                figures.last_sample.push_back({bench::process_name(pid), bench::memory_of(pid),
                                               bench::memory_by_mapping(pid)});
            }
        }
        std::this_thread::sleep_for(1s);
    }
    figures.pss = median(pss);
    figures.pss_alone = median(pss_alone);
    figures.private_memory = median(figures.private_samples);
    return figures;
}

MemoryFigures memory(const bench::WebProcessModel& model,
                     const std::map<std::string, std::string>& extra = {}, int samples = 30) {
    Run run(model, extra);
    run.automation->value(
        {{"op", "open-window"}, {"window", "arcade"}, {"page", "index.html?arcade=1"}});
    eventually(
        [&] {
            return run.automation
                       ->request({{"op", "eval"},
                                  {"window", "arcade"},
                                  {"script", "return document.readyState"}})
                       .value("value", "") == "complete";
        },
        30s);
    std::this_thread::sleep_for(20s);
    return memory_of_tree(run.program->pid(), samples);
}

// The floor: three windows of one line of text in one web process, WebKit as it comes.
MemoryFigures trivial_pages_memory() {
    char* arguments[] = {const_cast<char*>(TRIVIAL_PAGES), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, TRIVIAL_PAGES, nullptr, nullptr, arguments, environ) != 0)
        return {};
    std::this_thread::sleep_for(20s);
    const MemoryFigures figures = memory_of_tree(pid, 10);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return figures;
}

// The target stands on the floor measured in the same run, and on the PSS the processes
// would have alone: their PSS itself swings by tens of MiB with what else the machine runs
// (each shared page is split among every process that maps it), so that the program's
// and the floor's, taken a minute apart, may differ either way.
constexpr double kTargetOverFloor = 1.5;

void print_memory(const char* title, int samples, const MemoryFigures& figures,
                  const MemoryFigures* floor = nullptr) {
    std::printf("memory with main, overlay and arcade open, at rest (median of %d samples):\n",
                samples);
    std::printf("  %s: total PSS %.0f MiB, at most %.0f MiB alone", title, figures.pss,
                figures.pss_alone);
    if (floor && floor->pss_alone > 0) {
        std::printf(" (target within %.1f x the floor's %.0f MiB: %.2f x)", kTargetOverFloor,
                    floor->pss_alone, figures.pss_alone / floor->pss_alone);
    }
    std::printf(", private %.0f MiB, %d processes\n", figures.private_memory, figures.processes);
}

// One run as the program runs (with whatever the environment adds, to try a setting
// out): the private memory second by second (a page that draws frames makes garbage,
// collected in steps), and where each process's memory lies at the last sample.
void memory_detail(int samples) {
    const MemoryFigures program = memory(bench::kOnePerWindow, {}, samples);
    print_memory("as the program runs", samples, program);
    std::printf("  private by second (MiB):");
    for (const double sample : program.private_samples)
        std::printf(" %.0f", sample);
    std::printf("\n");
    for (const ProcessMemory& process : program.last_sample) {
        std::printf("  %s: PSS %.1f MiB, private %.1f MiB; largest PSS (KiB):\n",
                    process.name.c_str(), process.memory.pss_kib / 1024.0,
                    process.memory.private_kib / 1024.0);
        const std::size_t shown = std::min<std::size_t>(process.by_mapping.size(), 15);
        for (std::size_t i = 0; i < shown; ++i) {
            std::printf("    %7ld %s\n", process.by_mapping[i].pss_kib,
                        process.by_mapping[i].name.c_str());
        }
    }
}

void memory_by_setting() {
    const MemoryFigures floor = trivial_pages_memory();
    std::printf(
        "the floor, three trivial pages in one web process, WebKit's defaults: PSS %.0f MiB, "
        "at most %.0f MiB alone, private %.0f MiB\n",
        floor.pss, floor.pss_alone, floor.private_memory);
    const MemoryFigures program = memory(bench::kOnePerWindow);
    print_memory("as the program runs", 30, program, &floor);
    const auto without = [&](const char* what, const MemoryFigures& figures) {
        std::printf("  %-44s PSS %+5.0f MiB, alone %+5.0f MiB, private %+5.0f MiB\n", what,
                    figures.pss - program.pss, figures.pss_alone - program.pss_alone,
                    figures.private_memory - program.private_memory);
    };
    std::printf("  left out, one at a time (what each setting buys):\n");
    without(bench::kAllShared.description, memory(bench::kAllShared));
    without(bench::kOverlayApart.description, memory(bench::kOverlayApart));
    for (const char* part : {"small-caches", "unused-features-off", "memory-limit",
                             "no-memory-monitor", "no-painting-thread"}) {
        without(part, memory(bench::kOnePerWindow, {{"TARVEX_WEBKIT_DEFAULTS", part}}));
    }
    without("all of them (WebKit's defaults)",
            memory(bench::kOnePerWindow,
                   {{"TARVEX_WEBKIT_DEFAULTS",
                     "small-caches,unused-features-off,memory-limit,no-memory-monitor,"
                     "no-painting-thread"}}));
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    using namespace tarvex::e2e;
    if (argc > 1 && std::string_view(argv[1]) == "memory") {
        memory_by_setting();
        return 0;
    }
    if (argc > 1 && std::string_view(argv[1]) == "memory-detail") {
        memory_detail(argc > 2 ? std::max(1, std::atoi(argv[2])) : 30);
        return 0;
    }
    start_up(tarvex::bench::kOnePerWindow);
    start_up(tarvex::bench::kAllShared);
    round_trip();
    memory_by_setting();
}
