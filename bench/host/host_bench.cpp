// The desktop host's figures: start-up to the overlay page's "tarvex://overlay-ready",
// the round trip of a command from a page, and the memory of the program and its web
// processes with the three windows open, as the program runs and with each of the
// settings that keep it small left out in turn. Run on a private desktop:
//   scripts/with-desktop --compositor -- build/app/bench/host/host_bench [memory]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string_view>
#include <thread>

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
    Run run(bench::kOverlayApart);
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
// the first twenty seconds): the median of the samples, in MiB.
struct MemoryFigures {
    double pss = 0;
    double private_memory = 0;  // not shared with any other process
    int processes = 0;
};

MemoryFigures memory(const bench::WebProcessModel& model,
                     const std::map<std::string, std::string>& extra = {}) {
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
    std::vector<double> pss;
    std::vector<double> private_memory;
    int processes = 0;
    for (int sample = 0; sample < 30; ++sample) {
        std::vector<int> pids = bench::descendant_processes(run.program->pid());
        pids.push_back(run.program->pid());
        long pss_kib = 0;
        long private_kib = 0;
        for (const int pid : pids) {
            const bench::Memory memory = bench::memory_of(pid);
            pss_kib += memory.pss_kib;
            private_kib += memory.private_kib;
        }
        pss.push_back(pss_kib / 1024.0);
        private_memory.push_back(private_kib / 1024.0);
        processes = static_cast<int>(pids.size());
        std::this_thread::sleep_for(1s);
    }
    return {median(pss), median(private_memory), processes};
}

void memory_by_setting() {
    const MemoryFigures program = memory(bench::kOverlayApart);
    std::printf("memory with main, overlay and arcade open, at rest (median of 30 samples):\n");
    std::printf(
        "  as the program runs: total PSS %.0f MiB (target under 230 MiB), private %.0f MiB, "
        "%d processes\n",
        program.pss, program.private_memory, program.processes);
    const auto without = [&](const char* what, const MemoryFigures& figures) {
        std::printf("  %-44s PSS %+5.0f MiB, private %+5.0f MiB\n", what, figures.pss - program.pss,
                    figures.private_memory - program.private_memory);
    };
    std::printf("  left out, one at a time (what each setting buys):\n");
    without(bench::kAllShared.description, memory(bench::kAllShared));
    without(bench::kOnePerWindow.description, memory(bench::kOnePerWindow));
    for (const char* part :
         {"small-caches", "unused-features-off", "memory-limit", "no-memory-monitor"}) {
        without(part, memory(bench::kOverlayApart, {{"TARVEX_WEBKIT_DEFAULTS", part}}));
    }
    without("all of them (WebKit's defaults)",
            memory(bench::kOnePerWindow,
                   {{"TARVEX_WEBKIT_DEFAULTS",
                     "small-caches,unused-features-off,memory-limit,no-memory-monitor"}}));
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    using namespace tarvex::e2e;
    if (argc > 1 && std::string_view(argv[1]) == "memory") {
        memory_by_setting();
        return 0;
    }
    start_up(tarvex::bench::kOverlayApart);
    start_up(tarvex::bench::kAllShared);
    round_trip();
    memory_by_setting();
}
