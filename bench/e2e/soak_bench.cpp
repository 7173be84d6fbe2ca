// A long session in a few minutes: the real program over a stand-in game goes through one
// fixed cycle of a user's journeys again and again, and the memory of every process is
// printed after each cycle. Memory that still grows once the caches are warm is a leak a
// player would meet after an evening of play.
//   scripts/with-desktop --compositor -- build/app/bench/e2e/soak_bench [cycles [journey...]]
// One cycle: the editor on a crosshair (a layer added and removed, undone and redone),
// every page of the rail, every dialog of the library opened and closed, the arcade opened
// over the game, played a few seconds and closed, the overlay toggled off and on and fire
// held over the game. After each cycle the library file and the stored settings must read
// back as JSON and the program must still run.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor_page.h"
#include "proc_figures.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

constexpr int kWarmUpCycles = 10;
constexpr double kFlatTargetMib = 5.0;

// Default bindings: F7 shows and hides the crosshair, F8 opens and closes the arcade, the
// left mouse button fires.
const std::string kToggleKey = "F7";
const std::string kArcadeKey = "F8";

const std::string kHelpers = editor_page::kFind + R"JS(
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const press = (key, extra = {}) =>
  window.dispatchEvent(new KeyboardEvent("keydown", {key, bubbles: true, cancelable: true, ...extra}));
const escape = () =>
  (document.activeElement ?? document.body).dispatchEvent(
    new KeyboardEvent("keydown", {key: "Escape", bubbles: true, cancelable: true}));
const rail = async (label) => {
  (await find(`.nav-rail button[aria-label='${label}']`)).click();
  await sleep(150);
};
const closed = async () => {
  for (let tries = 0; tries < 200 && document.querySelector("[role=dialog]"); tries++) {
    escape();
    await sleep(25);
  }
  if (document.querySelector("[role=dialog]")) throw new Error("a dialog does not close");
};
)JS";

// The editor on the active crosshair: a dot added from the New layer menu, then deleted,
// both undone and redone.
const std::string kEditorJourney = kHelpers + R"JS(
await rail("Editor");
await find(".editor-page");
const rows = () => document.querySelectorAll(".layer-rows [role=listitem], .layer-rows > *").length;
const before = rows();
(await find("button[aria-label='New layer']")).click();
(await find("[role=menuitem]", "Dot")).click();
for (let tries = 0; tries < 200 && rows() === before; tries++) await sleep(10);
if (rows() === before) throw new Error("no layer was added");
await sleep(100);
press("Delete");
for (let tries = 0; tries < 200 && rows() !== before; tries++) await sleep(10);
if (rows() !== before) throw new Error("the new layer was not deleted");
for (const step of ["z", "z", "y", "y"]) {
  press(step, {ctrlKey: true});
  await sleep(80);
}
if (rows() !== before) throw new Error("undo and redo did not end where they began");
return true;)JS";

// Every page of the rail.
const std::string kPagesJourney = kHelpers + R"JS(
for (const label of ["Library", "Editor", "HUD", "Hotkeys", "Arcade", "Feedback", "Settings"])
  await rail(label);
return true;)JS";

// Every dialog the library page opens from its header and its details panel.
const std::string kDialogsJourney = kHelpers + R"JS(
await rail("Library");
await find(".library-page");
for (const [selector, text] of [
  [".library-head button", "New crosshair"],
  [".library-head button", "Import"],
  [".library-head button", "Create with AI"],
  [".details button", "Share"],
]) {
  (await find(selector, text)).click();
  await find("[role=dialog]");
  await sleep(150);
  await closed();
}
return true;)JS";

// The arcade's machine started and played: Enter starts the highlighted game, the arrows
// steer it.
const std::string kPlayArcade = kHelpers + R"JS(
const key = (type, key) => window.dispatchEvent(new KeyboardEvent(type, {key, code: key, bubbles: true}));
for (const name of ["Enter", "ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown", " ", "ArrowLeft"]) {
  key("keydown", name);
  await sleep(250);
  key("keyup", name);
  await sleep(150);
}
return true;)JS";

struct Figures {
    std::map<int, bench::Memory> by_process;
    long own_pss_kib = 0;
    long own_dirty_kib = 0;
};

// The program and its web processes.
std::vector<int> processes_of(int program) {
    std::vector<int> pids{program};
    const std::vector<int> web = bench::descendant_processes(program);
    pids.insert(pids.end(), web.begin(), web.end());
    return pids;
}

Figures measure(int program) {
    const std::vector<int> pids = processes_of(program);
    Figures figures;
    for (const int pid : pids)
        figures.by_process[pid] = bench::memory_of(pid);
    figures.own_pss_kib = bench::own_pss_kib(pids);
    figures.own_dirty_kib = bench::own_dirty_kib(pids);
    return figures;
}

double elapsed_seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// The least-squares slope of the figures against their index.
double mib_per_cycle(const std::vector<long>& kib) {
    const double n = static_cast<double>(kib.size());
    if (kib.size() < 2)
        return 0;
    double sum_x = 0, sum_y = 0, sum_xy = 0, sum_xx = 0;
    for (std::size_t i = 0; i < kib.size(); ++i) {
        const double x = static_cast<double>(i);
        const double y = mib(kib[i]);
        sum_x += x;
        sum_y += y;
        sum_xy += x * y;
        sum_xx += x * x;
    }
    return (n * sum_xy - sum_x * sum_y) / (n * sum_xx - sum_x * sum_x);
}

// Each process's private memory by mapping ("anon", "[heap]", a library, a shared memory
// file): private, so that other programs loading the same libraries do not move it.
using ByProcess = std::map<int, std::map<std::string, long>>;

ByProcess mappings(int program) {
    ByProcess by_process;
    for (const int pid : processes_of(program))
        for (const bench::MappingMemory& mapping : bench::memory_by_mapping(pid))
            by_process[pid][mapping.name] = mapping.private_kib;
    return by_process;
}

// Where the memory that came after the warm-up lies: per process the mappings whose
// private memory changed most ("anon" holds the script heap, malloc and drawing buffers).
// A library's private pages also move when other programs that shared them end.
void print_growth_by_mapping(const ByProcess& before, const ByProcess& after) {
    std::printf("growth since the warm-up by process and mapping (private memory in KiB):\n");
    for (const auto& [pid, now] : after) {
        const auto then = before.find(pid);
        std::vector<std::pair<long, std::string>> changes;
        long total = 0;
        for (const auto& [name, kib] : now) {
            long was = 0;
            if (then != before.end()) {
                const auto found = then->second.find(name);
                was = found == then->second.end() ? 0 : found->second;
            }
            changes.emplace_back(kib - was, name);
            total += kib - was;
        }
        if (then != before.end())
            for (const auto& [name, kib] : then->second)
                if (!now.contains(name)) {
                    changes.emplace_back(-kib, name);
                    total -= kib;
                }
        std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
            return std::abs(a.first) > std::abs(b.first);
        });
        std::printf("  %s[%d] %+ld:", bench::process_name(pid).c_str(), pid, total);
        for (std::size_t i = 0; i < std::min<std::size_t>(changes.size(), 6); ++i)
            if (changes[i].first != 0)
                std::printf(" %s %+ld", changes[i].second.c_str(), changes[i].first);
        std::printf("\n");
    }
}

// In-page counters printed after each cycle when TARVEX_SOAK_PROBE is set, for finding a
// leak: elements in the document, listeners added less removed (by target and event),
// canvases (elements and offscreen) made, those not yet collected and their pixels.
const std::string kProbe = R"JS(
if (!window.soakProbe) {
  const probe = {listeners: 0, canvases: 0, alive: 0};
  const collected = new FinalizationRegistry(() => probe.alive--);
  let refs = [];
  const made = (canvas) => { probe.canvases++; probe.alive++; collected.register(canvas, 0); refs.push(new WeakRef(canvas)); };
  window.soakPixels = () => {
    refs = refs.filter((ref) => ref.deref() !== undefined);
    return refs.reduce((sum, ref) => { const c = ref.deref(); return sum + (c ? c.width * c.height : 0); }, 0);
  };
  const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  const byKind = {};
  probe.byKind = byKind;
  const kind = (target, type) => `${target?.constructor?.name}:${type}`;
  EventTarget.prototype.addEventListener = function (type, ...args) {
    probe.listeners++;
    byKind[kind(this, type)] = (byKind[kind(this, type)] ?? 0) + 1;
    return add.call(this, type, ...args);
  };
  EventTarget.prototype.removeEventListener = function (type, ...args) {
    probe.listeners--;
    byKind[kind(this, type)] = (byKind[kind(this, type)] ?? 0) - 1;
    return remove.call(this, type, ...args);
  };
  const create = Document.prototype.createElement;
  Document.prototype.createElement = function (tag, ...rest) {
    const element = create.call(this, tag, ...rest);
    if (String(tag).toLowerCase() === "canvas") made(element);
    return element;
  };
  if (typeof OffscreenCanvas !== "undefined")
    window.OffscreenCanvas = class extends OffscreenCanvas { constructor(w, h) { super(w, h); made(this); } };
  window.soakProbe = probe;
}
return {elements: document.getElementsByTagName("*").length, pixels: window.soakPixels(), ...window.soakProbe};)JS";

// The trend of each half of the warm cycles, in MiB over that half.
void print_trend_by_half(const char* what, const std::vector<long>& warm) {
    const std::size_t half = warm.size() / 2;
    if (half < 2)
        return;
    const std::vector<long> first(warm.begin(), warm.begin() + static_cast<long>(half));
    const std::vector<long> second(warm.end() - static_cast<long>(half), warm.end());
    std::printf(
        "  %s by half of the warm cycles: cycles %d-%zu %+.1f MiB, cycles %zu-%zu %+.1f MiB\n",
        what, kWarmUpCycles + 1, kWarmUpCycles + half,
        mib_per_cycle(first) * static_cast<double>(half - 1),
        kWarmUpCycles + warm.size() - half + 1, kWarmUpCycles + warm.size(),
        mib_per_cycle(second) * static_cast<double>(half - 1));
}

class Soak {
  public:
    explicit Soak(std::vector<std::string> journeys)
        : journeys_(std::move(journeys)), desktop_({"--minimized"}) {}

    void run(int cycles) {
        std::printf(
            "soak: %d cycles of the journeys, memory after each (PSS in all, the written pages "
            "of it, PSS/private by process; MiB)\n",
            cycles);
        std::vector<long> totals;
        std::vector<long> dirty;
        for (int cycle = 1; cycle <= cycles; ++cycle) {
            const auto started = std::chrono::steady_clock::now();
            one_cycle(cycle);
            std::this_thread::sleep_for(2s);  // the saves and WebKit's idle clean-ups
            check_intact(cycle);
            const Figures figures = measure(desktop_.program->pid());
            totals.push_back(figures.own_pss_kib);
            dirty.push_back(figures.own_dirty_kib);
            if (cycle == kWarmUpCycles)
                at_warm_up_ = mappings(desktop_.program->pid());
            std::printf("  cycle %2d: %.0f s, all %7.1f, written %7.1f |", cycle,
                        elapsed_seconds(started), mib(figures.own_pss_kib),
                        mib(figures.own_dirty_kib));
            for (const auto& [pid, memory] : figures.by_process)
                std::printf(" %s[%d] %.1f/%.1f", bench::process_name(pid).c_str(), pid,
                            mib(memory.pss_kib), mib(memory.private_kib));
            std::printf("\n");
            if (std::getenv("TARVEX_SOAK_PROBE"))
                for (const char* window : {"main", "overlay"})
                    std::printf("    %s: %s\n", window,
                                desktop_.automation->eval(window, kProbe).dump().c_str());
            std::fflush(stdout);
        }
        if (cycles <= kWarmUpCycles) {
            std::printf("too few cycles to judge growth after a warm-up of %d\n", kWarmUpCycles);
            return;
        }
        print_growth_by_mapping(at_warm_up_, mappings(desktop_.program->pid()));
        const std::vector<long> warm(totals.begin() + kWarmUpCycles, totals.end());
        const auto [low, high] = std::minmax_element(warm.begin(), warm.end());
        // The garbage collector frees in steps, so single cycles scatter by several MiB;
        // the trend over all warm cycles is what tells a leak.
        const double growth = mib_per_cycle(warm) * static_cast<double>(warm.size() - 1);
        std::printf(
            "after %d warm-up cycles: memory in all between %.1f and %.1f MiB, spread %.1f MiB; "
            "trend over the %zu warm cycles %+.1f MiB (target within %.0f MiB); first cycle "
            "%.1f, last %.1f MiB; nothing crashed, the library and settings read back after "
            "every cycle\n",
            kWarmUpCycles, mib(*low), mib(*high), mib(*high - *low), warm.size(), growth,
            kFlatTargetMib, mib(totals.front()), mib(totals.back()));
        // Clean library pages come and go with what else runs on the machine (a program
        // that ends takes its share of them away); the written pages are what a leak holds.
        const std::vector<long> warm_dirty(dirty.begin() + kWarmUpCycles, dirty.end());
        const auto [dirty_low, dirty_high] =
            std::minmax_element(warm_dirty.begin(), warm_dirty.end());
        std::printf(
            "the written pages alone: between %.1f and %.1f MiB, trend over the warm cycles "
            "%+.1f MiB\n",
            mib(*dirty_low), mib(*dirty_high),
            mib_per_cycle(warm_dirty) * static_cast<double>(warm_dirty.size() - 1));
        // WebKit's allocator and compiled-code pools fill for a long while after the caches
        // are warm: growth that levels off shows as a second half that grows far less than
        // the first, a leak as two halves alike.
        print_trend_by_half("in all", warm);
        print_trend_by_half("written", warm_dirty);
    }

  private:
    void journey(const std::string& window, const std::string& name, const std::string& script,
                 int cycle) {
        const Json answer =
            desktop_.automation->request({{"op", "eval"}, {"window", window}, {"script", script}});
        if (!answer.value("ok", false))
            ProgramOverGame::fail("cycle " + std::to_string(cycle) + ", " + name + ": " +
                                  answer.value("error", std::string("no answer")));
    }

    void one_cycle(int cycle) {
        if (takes("editor"))
            journey("main", "the editor", kEditorJourney, cycle);
        if (takes("pages"))
            journey("main", "the pages", kPagesJourney, cycle);
        if (takes("dialogs"))
            journey("main", "the dialogs", kDialogsJourney, cycle);
        if (takes("arcade"))
            play_arcade(cycle);
        if (takes("overlay"))
            toggle_and_fire(cycle);
    }

    bool takes(const std::string& journey) const {
        return journeys_.empty() ||
               std::find(journeys_.begin(), journeys_.end(), journey) != journeys_.end();
    }

    void play_arcade(int cycle) {
        bring_game_to_front();
        tap(kArcadeKey);
        if (!eventually([&] { return desktop_.automation->state()["arcadeWindow"] != 0; }, 20s))
            ProgramOverGame::fail("cycle " + std::to_string(cycle) + ": the arcade did not open");
        if (!desktop_.automation->wait_ready("arcade", 30s))
            ProgramOverGame::fail("cycle " + std::to_string(cycle) + ": the arcade did not load");
        journey("arcade", "the arcade", kPlayArcade, cycle);
        tap(kArcadeKey);
        if (!eventually([&] { return desktop_.automation->state()["arcadeWindow"] == 0; }, 20s))
            ProgramOverGame::fail("cycle " + std::to_string(cycle) + ": the arcade did not close");
    }

    void toggle_and_fire(int cycle) {
        bring_game_to_front();
        const bool off = tap(kToggleKey) && screen_.wait_without(kGreen);
        const bool on = tap(kToggleKey) && screen_.wait_for(kGreen, kRed);
        if (!off || !on)
            ProgramOverGame::fail("cycle " + std::to_string(cycle) +
                                  ": the toggle key did not hide and show the crosshair");
        for (int shot = 0; shot < 3; ++shot) {
            std::system("xdotool mousedown 1");
            std::this_thread::sleep_for(200ms);
            std::system("xdotool mouseup 1");
            std::this_thread::sleep_for(100ms);
        }
    }

    void bring_game_to_front() {
        if (!game_in_front(desktop_.x))
            ProgramOverGame::fail("the stand-in game does not come to the front");
    }

    void check_intact(int cycle) {
        const std::string where = "cycle " + std::to_string(cycle) + ": ";
        if (!desktop_.program->running())
            ProgramOverGame::fail(where + "the program ended");
        const Json file = desktop_.automation->invoke("main", "plugin:fs|read_text_file",
                                                      {{"path", "library.json"}});
        // A library nobody has changed yet is the built-ins alone and was never written.
        if (file.contains("value")) {
            library_written_ = true;
            if (!Json::accept(file["value"].get<std::string>()))
                ProgramOverGame::fail(where + "library.json does not read back");
        } else if (library_written_) {
            ProgramOverGame::fail(where + "library.json is gone");
        }
        const Json settings = desktop_.automation->eval(
            "main", "return JSON.parse(localStorage.getItem('tarvex.settings.v1') ?? 'null')");
        if (!settings.is_object())
            ProgramOverGame::fail(where + "the stored settings do not read back");
    }

    std::vector<std::string> journeys_;  // all of them when empty
    ByProcess at_warm_up_;
    bool library_written_ = false;
    ProgramOverGame desktop_;
    CentreReader screen_;
};

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    try {
        // Further arguments name the journeys to repeat (editor, pages, dialogs, arcade,
        // overlay), to find which one holds on to memory.
        std::vector<std::string> journeys;
        for (int i = 2; i < argc; ++i)
            journeys.emplace_back(argv[i]);
        tarvex::e2e::Soak soak(journeys);
        soak.run(argc > 1 ? std::atoi(argv[1]) : 50);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "soak_bench: %s\n", error.what());
        return 1;
    }
}
