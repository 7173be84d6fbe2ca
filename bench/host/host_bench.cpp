// The desktop host's figures: start-up to the overlay page's "tarvex://overlay-ready",
// the round trip of a command from a page, and the memory of the program and its web
// processes with the three windows open, for one web process per window and for a
// shared one. Run on a private desktop:
//   scripts/with-desktop --compositor -- build/app/bench/host/host_bench
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "desktop.h"
#include "process_facts.h"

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

    explicit Run(bool related_views) {
        auto environment = home.environment();
        if (!related_views)
            environment["TARVEX_SEPARATE_WEB_PROCESSES"] = "1";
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

void start_up(bool related_views) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(Run(related_views).overlay_ready_ms);
    std::printf("start to overlay-ready, fresh folders, %s, 5 runs (ms):",
                related_views ? "one shared web process" : "one web process per window");
    for (double t : times)
        std::printf(" %.0f", t);
    std::printf("\n  median %.0f ms (target under 1500 ms)\n", median(times));
}

void round_trip() {
    Run run(true);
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

void memory(bool related_views) {
    Run run(related_views);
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
    std::this_thread::sleep_for(2s);
    const auto own = memory_of(run.program->pid());
    long web_rss = 0, web_pss = 0;
    const auto children = child_processes(run.program->pid());
    for (int child : children) {
        const auto [rss, pss] = memory_of(child);
        web_rss += rss;
        web_pss += pss;
    }
    std::printf("memory with main, overlay and arcade open, %s:\n",
                related_views ? "one shared web process" : "one web process per window");
    std::printf("  program: RSS %ld MiB, PSS %ld MiB\n", own.first / 1024, own.second / 1024);
    std::printf("  %zu web processes together: RSS %ld MiB, PSS %ld MiB\n", children.size(),
                web_rss / 1024, web_pss / 1024);
    std::printf("  total PSS %ld MiB\n", (own.second + web_pss) / 1024);
}

}  // namespace
}  // namespace tarvex::e2e

int main() {
    using namespace tarvex::e2e;
    start_up(true);
    start_up(false);
    round_trip();
    memory(true);
    memory(false);
}
