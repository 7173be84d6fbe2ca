// The main window with a large library, in the real program (the built page bundle in
// the program's own WebKit) over a stand-in game. Run on a private desktop with a
// compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/main_window_bench
//   [start|library|editor]
//
// - program start to the library page painted, with the built-ins and with 1000
//   crosshairs;
// - the library page with 1000 crosshairs: the rail's switch to its first screenful, a
//   search key to the filtered grid, and scrolling the grid from top to bottom;
// - the editor on a crosshair of 24 layers: a handle drag, from the pointer event to the
//   canvas drawn, and which other parts of the page render again for a drag step.
//
// "Painted" means a frame has been drawn since the page showed it, with the thumbnail of
// every card in view drawn. The times are taken in the page, except the start's, which
// runs from the program's launch.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "proc_figures.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

constexpr int kLargeLibrary = 1000;
constexpr int kStarts = 5;

// Helpers every script of the page starts with.
const std::string kPageHelpers = R"JS(
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const grid = () => document.querySelector(".card-grid");
// A thumbnail's box shows a canvas once it has been drawn.
const blank = (card) => !card.querySelector(".thumb > canvas");
// The cards whose box meets the grid's visible area (found by halving: the cards are in
// reading order), and those of them whose thumbnail is not drawn.
const cardsInView = () => {
  const box = grid()?.getBoundingClientRect();
  const cards = document.querySelectorAll(".card-grid > .card");
  if (!box || cards.length === 0) return { shown: [], blank: [] };
  let low = 0, high = cards.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (cards[middle].getBoundingClientRect().bottom <= box.top) low = middle + 1;
    else high = middle;
  }
  const shown = [];
  for (let i = low; i < cards.length; i++) {
    const card = cards[i].getBoundingClientRect();
    if (card.top >= box.bottom) break;
    if (card.bottom > box.top) shown.push(cards[i]);
  }
  return { shown, blank: shown.filter(blank) };
};
const screenfulPainted = () => {
  const { shown, blank } = cardsInView();
  return shown.length > 0 && blank.length === 0;
};
const rail = (label) => document.querySelector(`.nav-rail button[aria-label="${label}"]`);
// Runs what sets off a change and returns how long the page's own script took for it: the
// event's handlers, the render and its effects, up to the first microtask after them.
const scriptOf = async (start) => {
  const before = performance.now();
  start();
  await Promise.resolve();
  return performance.now() - before;
};
const openPage = async (label, page) => {
  while (!rail(label)) await frame();
  rail(label).click();
  while (!document.querySelector(`.app-content[data-page="${page}"]`)) await frame();
  await painted();
};
)JS";

void report_cpu(const char* what, double used_ms, std::size_t count) {
    std::printf("  CPU of the web processes: %.1f ms per %s\n", used_ms / count, what);
}

// How much of a change's time the page's own script took, the rest being layout, paint and
// the wait for a frame.
void report_script(const std::vector<double>& times) {
    std::printf("  of it, the page's own script: median %.1f ms, p99 %.1f ms\n",
                percentile(times, 0.5), percentile(times, 0.99));
}

std::vector<double> numbers(const Json& list) {
    std::vector<double> values;
    for (const Json& value : list)
        values.push_back(value.get<double>());
    return values;
}

// Starts the program again in the same folders; returns the time from its launch until
// the library page is painted (its first screenful with every thumbnail in view).
double start_to_library_painted(ProgramOverGame& desktop, bool& late) {
    // The old channel is dropped before the old program, then the new program is launched and a
    // new channel opened on the same socket path in the same home, so the restart reads the
    // library already written there.
    desktop.automation.reset();
    desktop.program.reset();
    // Taken as wall-clock milliseconds since the epoch, the same scale as the page's
    // performance.timeOrigin + performance.now(), so the two can be subtracted across processes:
    // launched at 1000.0 and painted at 1450.0 gives 450 ms.
    const double launched_ms = std::chrono::duration<double, std::milli>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    desktop.program.emplace(std::vector<std::string>{}, desktop.home.environment());
    desktop.automation.emplace(desktop.home.root / "automation.sock");
    Json painted;
    // The request is retried until the page answers ok, for up to 60 s, because the new program
    // and its main page need time before an eval can run at all; a failed answer only means "not
    // yet".
    const bool answered = eventually(
        [&] {
            const Json answer = desktop.automation->request(
                {{"op", "eval"}, {"window", "main"}, {"script", kPageHelpers + R"JS(
                    const early = !screenfulPainted();
                    while (!document.querySelector('.app-content[data-page="library"]') || !screenfulPainted())
                      await wait(1);
                    await painted();
                    return [performance.timeOrigin + performance.now(), early];)JS"}});
            // A failed eval (page not ready, script error) returns false so that eventually tries
            // again; only an ok answer ends the wait.
            if (!answer.value("ok", false))
                return false;
            // The value is [painted time, early]. early records whether the screenful was still
            // unpainted when the script first ran.
            painted = answer["value"];
            return true;
        },
        60s);
    if (!answered)
        desktop.fail("the library page was never painted after a start");
    // The page may have painted before the channel could ask: then the time is an upper
    // bound, and the run says so.
    late = !painted[1].get<bool>();
    return painted[0].get<double>() - launched_ms;
}

// Runs kStarts restarts and reports their times together. Each run relaunches the program, so the
// cost of a call grows with kStarts.
void report_starts(ProgramOverGame& desktop, const char* what) {
    std::vector<double> times;
    int late = 0;
    for (int run = 0; run < kStarts; ++run) {
        bool was_late = false;
        times.push_back(start_to_library_painted(desktop, was_late));
        // The bool adds 1 for each run that found the page already painted, so late ends between 0
        // and kStarts.
        late += was_late;
        // Let the overlay and the main window settle before the program is ended.
        desktop.automation->settle();
    }
    report(what, times, "");
    if (late > 0)
        std::printf("  (%d of the runs found the page already painted: upper bounds)\n", late);
}

// Each script stays well within the automation channel's 30 s for an answer, also on a
// loaded machine: the loops that repeat a measurement run here, one script a round.
void library_page(ProgramOverGame& desktop) {
    // Each entry is the time from the rail's Library click to the first screenful with every
    // thumbnail in view drawn.
    std::vector<double> switches;
    std::vector<double> switch_scripts;
    double cpu = 0;
    // 23 switches, of which the first 3 are warm-up and dropped, leaving 20 measured ones.
    for (int run = 0; run < 23; ++run) {
        const double cpu_before = web_cpu_ms(desktop);
        // Each round leaves the library for the settings page and waits 300 ms, so every measured
        // switch starts from the same state and builds the library page anew.
        const Json times = desktop.automation->eval("main", kPageHelpers + R"JS(
            await openPage("Settings", "settings");
            await wait(300);
            const start = performance.now();
            const script = await scriptOf(() => rail("Library").click());
            do await painted(); while (!screenfulPainted());
            return [performance.now() - start, script];)JS");
        // Warm-up runs also leave their CPU out, so the CPU figure covers the same 20 rounds as
        // the times.
        if (run >= 3) {
            switches.push_back(times[0].get<double>());
            switch_scripts.push_back(times[1].get<double>());
            // The CPU spans the whole script, the switch to settings and the 300 ms wait included,
            // which is why it is reported per switch there and back.
            cpu += web_cpu_ms(desktop) - cpu_before;
        }
    }
    report("library page, 1000 crosshairs: the rail's switch to the first screenful painted",
           switches, " (target median under 100 ms)");
    report_script(switch_scripts);
    // switches.size() is 20 here, so the figure is the CPU of 20 rounds divided by 20.
    report_cpu("switch from the settings page and back", cpu, switches.size());

    // Typing narrows the grid from all to 111 to 11 cards; deleting widens it again.
    std::vector<double> typing;
    // Each round types "hair 12" one character at a time (7 keys) and then deletes it back to
    // empty (7 keys), so a round yields 7 typing times, 7 deleting times and 14 script times.
    std::vector<double> deleting;
    std::vector<double> key_scripts;
    double search_cpu = 0;
    // Round 0 is a warm-up whose times and CPU are both skipped; the other 5 give 35 typing and 35
    // deleting times.
    for (int round = 0; round < 6; ++round) {
        const double cpu_before = web_cpu_ms(desktop);
        // Expected counts come from library.json, not from the grid, because the grid holds only
        // the cards near view; a key is done only when every shown card matches and the screenful
        // is drawn.
        const Json keys = desktop.automation->eval("main", kPageHelpers + R"JS(
            const query = "hair 12";
            const input = document.querySelector(".library-search input");
            // The grid puts only the cards near view in the page: the names come from the file.
            const library = await window.__TARVEX__.invoke("plugin:fs|read_text_file", {path: "library.json"});
            const names = JSON.parse(library).crosshairs.map((crosshair) => crosshair.name.toLowerCase());
            const shownMatch = (needle, expected) => {
              const shown = [...document.querySelectorAll(".card-grid > .card")].map((card) => card.getAttribute("aria-label").toLowerCase());
              if (!shown.every((label) => label.includes(needle))) return false;
              // A grid wider than its window shows at least a screenful of the matches.
              return shown.length === expected || (shown.length < expected && shown.length >= Math.min(expected, 12));
            };
            // A key goes through the editing command a key press runs. A value set from a
            // script replaces the field's text instead, and WebKitGTK then repaints the whole
            // window, which a typed key does not.
            const scripts = [];
            const type = async (text) => {
              const start = performance.now();
              scripts.push(await scriptOf(() => {
                if (text.length > input.value.length)
                  document.execCommand("insertText", false, text.slice(input.value.length));
                else
                  document.execCommand("delete");
              }));
              if (input.value !== text) throw new Error(`the search field shows "${input.value}", not "${text}"`);
              const needle = text.trim().toLowerCase();
              const expected = names.filter((name) => name.includes(needle)).length;
              do await painted();
              while (!shownMatch(needle, expected) || !screenfulPainted());
              return performance.now() - start;
            };
            input.focus();
            const typing = [];
            const deleting = [];
            for (let i = 1; i <= query.length; i++) {
              typing.push(await type(query.slice(0, i)));
              await wait(120);
            }
            for (let i = query.length - 1; i >= 0; i--) {
              deleting.push(await type(query.slice(0, i)));
              await wait(120);
            }
            return [typing, deleting, scripts];)JS");
        // Skipped before the CPU is added, so search_cpu covers exactly the rounds whose keys are
        // counted.
        if (round == 0)
            continue;
        search_cpu += web_cpu_ms(desktop) - cpu_before;
        // The three lists are [typing, deleting, scripts] in the order the script returns them.
        for (const double time : numbers(keys[0]))
            typing.push_back(time);
        for (const double time : numbers(keys[1]))
            deleting.push_back(time);
        for (const double time : numbers(keys[2]))
            key_scripts.push_back(time);
    }
    report("library page, 1000 crosshairs: a search key typed to the filtered grid painted", typing,
           " (target median under 16 ms)");
    report("library page, 1000 crosshairs: a search key deleted to the widened grid painted",
           deleting, " (target median under 16 ms)");
    report_script(key_scripts);
    // Divides by the keys counted, 70 with 6 rounds, so the figure is per key typed or deleted.
    report_cpu("search key", search_cpu, typing.size() + deleting.size());

    // Paced by the clock, not by frames: the whole way takes the same time however slow
    // the frames are.
    const double scroll_cpu = web_cpu_ms(desktop);
    // Scrolls from the top at 2400 px per second by the clock, so a slow frame jumps further
    // rather than slowing the whole way down. It returns [frame intervals, cards seen, cards seen
    // blank, final scrollTop, page work per frame].
    const Json scrolling = desktop.automation->eval("main", kPageHelpers + R"JS(
        const scroller = grid();
        scroller.scrollTop = 0;
        await painted();
        await wait(500);
        const pace = 2400; // pixels a second, a brisk turn of the wheel
        // The page's own work in a frame: from this script's turn in the frame's callbacks to
        // the end of its layout, marked by an observer of a box resized every frame (resize
        // observers report after layout, in the order they were made: after the thumbnails').
        const marker = document.body.appendChild(document.createElement("div"));
        marker.style.cssText = "position: absolute; left: -10px; top: 0; width: 1px; height: 1px";
        let laidOut = 0;
        const layouts = new ResizeObserver(() => { laidOut = performance.now(); });
        layouts.observe(marker);
        const work = [];
        const intervals = [];
        const seenBlank = new Set();
        const seen = new Set();
        let last = await frame();
        let turnBefore = performance.now();
        const start = last;
        for (;;) {
          const now = await frame();
          const turn = performance.now();
          if (laidOut > 0) work.push(laidOut - turnBefore);
          turnBefore = turn;
          marker.style.width = marker.style.width === "1px" ? "2px" : "1px";
          intervals.push(now - last);
          last = now;
          // The grid's height settles as its cards are laid out.
          const end = scroller.scrollHeight - scroller.clientHeight;
          scroller.scrollTop = Math.min(end, ((now - start) * pace) / 1000);
          // What this frame paints: the cards now in view, drawn or not yet.
          const { shown, blank } = cardsInView();
          for (const card of shown) seen.add(card);
          for (const card of blank) seenBlank.add(card);
          if (scroller.scrollTop >= end) break;
        }
        layouts.disconnect();
        marker.remove();
        return [intervals, seen.size, seenBlank.size, scroller.scrollTop, work];)JS");
    // This CPU includes the script's 500 ms wait at the top and its setup, spread over the frames
    // reported below.
    const double scroll_used = web_cpu_ms(desktop) - scroll_cpu;
    const auto intervals = numbers(scrolling[0]);
    // scrolling[3] is the distance actually covered, the grid's final scrollTop, not a fixed
    // figure, since the grid's height settles during the scroll.
    std::printf(
        "library page, 1000 crosshairs: scrolling the grid top to bottom (%.0f px at 2400 px/s), "
        "%zu frames:\n  frame interval median %.1f ms, p95 %.1f ms, max %.1f ms (target p95 "
        "under 20 ms); cards in view before their thumbnail was drawn: %d of %d (target 0)\n",
        scrolling[3].get<double>(), intervals.size(), percentile(intervals, 0.5),
        percentile(intervals, 0.95), percentile(intervals, 1.0), scrolling[2].get<int>(),
        scrolling[1].get<int>());
    // Each work entry runs from one frame's callback turn to the layout the resize observer marked
    // after it; frames before the first layout add none, so this list can be shorter than the
    // intervals.
    const auto work = numbers(scrolling[4]);
    std::printf(
        "  of a frame, the page's own script, layout and thumbnails: median %.1f ms, p95 %.1f ms\n",
        percentile(work, 0.5), percentile(work, 0.95));
    // The frame count is the number of intervals, one per animation frame awaited in the loop.
    report_cpu("frame", scroll_used, intervals.size());
}

// Opens the 24-layer crosshair in the editor, sets up a pointer drag whose state stays in
// window.__benchDrag, runs 16 scripts of 15 steps each, then releases the pointer and puts the
// canvas's clearRect back. The scripts must run in this order: each step script reads the state
// the setup left.
void editor_drag(ProgramOverGame& desktop) {
    // The 24-layer crosshair, active, in the editor; its top layer (a cross) is selected.
    const Json opened = desktop.automation->eval("main", kPageHelpers + R"JS(
        await openPage("Library", "library");
        const card = await (async () => {
          // It is the library's last: the grid puts only the cards near view in the page.
          for (let i = 0; i < 300; i++) {
            const found = document.querySelector('.card[data-id="layers-24"]');
            if (found) return found;
            if (grid()) grid().scrollTop = grid().scrollHeight;
            await frame();
          }
          throw new Error("no 24-layer crosshair in the library");
        })();
        card.scrollIntoView();
        card.click();
        await painted();
        await openPage("Editor", "editor");
        while (document.querySelectorAll(".layer-rows > .layer-row").length !== 24) await frame();
        await wait(500);
        return true;)JS");
    // The eval's answer is compared with JSON true, so an error or any other value from the script
    // ends the run here.
    if (opened != true)
        desktop.fail("the editor did not open on the 24-layer crosshair");

    // The drag's state lives in the page between the scripts that run its steps.
    desktop.automation->eval("main", kPageHelpers + R"JS(
        const canvas = document.querySelector("canvas[aria-label='Crosshair canvas']");
        const ctx = canvas.getContext("2d");
        // A draw starts by clearing the canvas and ends with the task that runs it.
        const drag = { latencies: [], changed: { steps: 0, rows: 0, panel: 0 }, still: { steps: 0, rows: 0, panel: 0 },
                       drawnAt: 0, clear: ctx.clearRect, step: 0 };
        ctx.clearRect = function (...args) {
          queueMicrotask(() => { drag.drawnAt = performance.now(); });
          return drag.clear.apply(this, args);
        };
        const zoom = parseFloat(document.querySelector(".stage-zoom").textContent) / 100;
        const box = canvas.getBoundingClientRect();
        const dpr = window.devicePixelRatio || 1;
        const cx = box.left + Math.floor(canvas.width / 2) / dpr;
        const cy = box.top + Math.floor(canvas.height / 2) / dpr;
        drag.zoom = zoom;
        drag.send = (type, x, buttons) => canvas.dispatchEvent(new PointerEvent(type, {
          clientX: cx + x, clientY: cy, pointerId: 1, pointerType: "mouse", isPrimary: true, bubbles: true,
          button: 0, buttons }));
        // The cross's length knob: gap 4 + length 6 units right of the centre.
        drag.x = 10 * zoom;
        window.__benchDrag = drag;
        drag.send("pointermove", drag.x, 0);
        await painted();
        drag.send("pointerdown", drag.x, 1);
        await painted();
        return true;)JS");
    // The CPU window covers only the 240 steps, not the opening of the editor or the setup of the
    // drag.
    const double drag_cpu = web_cpu_ms(desktop);
    // 16 scripts of 15 steps keep each eval short within the channel's time limit. The steps
    // alternate direction every 60 (Math.floor(step / 60) % 2), so the 240 steps go out and back
    // twice, at most 30 units from the start.
    for (int part = 0; part < 16; ++part) {
        desktop.automation->eval("main", kPageHelpers + R"JS(
            const drag = window.__benchDrag;
            // Which parts render again: a component that renders gives its elements new props.
            const fiberOf = (element) => element[Object.keys(element).find((key) => key.startsWith("__reactFiber$"))];
            const propsOf = (element) => { const fiber = fiberOf(element); return [fiber.memoizedProps, fiber.alternate?.memoizedProps]; };
            const watched = () => ({
              rows: [...document.querySelectorAll(".layer-rows > .layer-row")],
              panel: [...document.querySelectorAll(".editor-props .layer-props, .editor-props .panel-section")],
            });
            const snapshot = (elements) => elements.map((element) => new Set(propsOf(element)));
            const renderedOf = (elements, before) =>
              elements.filter((element, i) => propsOf(element).some((props) => props !== undefined && !before[i].has(props))).length;
            for (let i = 0; i < 15; i++, drag.step++) {
              // Out and back; half a unit a step, so every other step changes the length.
              drag.x += (Math.floor(drag.step / 60) % 2 === 0 ? 1 : -1) * drag.zoom / 2;
              const parts = watched();
              const rows = snapshot(parts.rows);
              const panel = snapshot(parts.panel);
              const drawsBefore = drag.drawnAt;
              const start = performance.now();
              drag.send("pointermove", drag.x, 1);
              await wait(0);
              const drew = drag.drawnAt !== drawsBefore;
              if (drew) drag.latencies.push(drag.drawnAt - start);
              const tally = drew ? drag.changed : drag.still;
              tally.steps++;
              tally.rows += renderedOf(parts.rows, rows);
              tally.panel += renderedOf(parts.panel, panel) > 0 ? 1 : 0;
              await frame();
            }
            return true;)JS");
    }
    // Taken before the final script, so the pointerup and the restore of clearRect are not
    // counted.
    const double drag_used = web_cpu_ms(desktop) - drag_cpu;
    // This has to run after the steps: it ends the drag with a pointerup, puts back the clearRect
    // the setup wrapped, and removes the page's drag state.
    const Json drag = desktop.automation->eval("main", R"JS(
        const drag = window.__benchDrag;
        drag.send("pointerup", drag.x, 0);
        document.querySelector("canvas[aria-label='Crosshair canvas']").getContext("2d").clearRect = drag.clear;
        delete window.__benchDrag;
        return { latencies: drag.latencies, changed: drag.changed, still: drag.still };)JS");
    report(
        "editor, 24 layers with outlines and blur: a handle drag step, pointer event to canvas "
        "drawn",
        numbers(drag["latencies"]), " (target median under 8 ms)");
    const Json& changed = drag["changed"];
    const Json& still = drag["still"];
    // Rows are averaged over the steps that drew, guarded for no such step: with 0 steps it prints
    // 0.0, not a division by zero.
    std::printf(
        "  steps that changed the layer: %d, layer rows rendered per step %.1f (of 24), "
        "property panel rendered in %d\n"
        "  steps that changed nothing: %d, layer rows rendered %d, property panel rendered in %d "
        "(target 0 and 0)\n",
        changed["steps"].get<int>(),
        changed["steps"].get<int>() > 0
            ? changed["rows"].get<double>() / changed["steps"].get<int>()
            : 0.0,
        changed["panel"].get<int>(), still["steps"].get<int>(), still["rows"].get<int>(),
        still["panel"].get<int>());
    // 240 is 16 scripts × 15 steps as run above; it must change with those loop counts.
    report_cpu("drag step (with the overlay drawing what is published)", drag_used, 240);
}

}  // namespace
}  // namespace tarvex::e2e

// The first start report runs before the large library is written, so it measures the built-ins
// alone; every later part runs over 1000 crosshairs.
int main(int argc, char** argv) {
    using namespace tarvex::e2e;
    // One part alone when named: start, library or editor.
    const std::string only = argc > 1 ? argv[1] : "";
    // With no argument every part runs; a name that matches no part still writes the library and
    // reloads the page but measures nothing.
    const auto wanted = [&](const char* part) { return only.empty() || only == part; };
    try {
        ProgramOverGame desktop;
        desktop.automation->settle();
        if (wanted("start"))
            report_starts(desktop, "program start to the library page painted, built-ins only");
        // Written whatever part was asked for, since the library and editor parts both need the
        // large library.
        write_large_library(desktop, kLargeLibrary);
        if (wanted("start"))
            report_starts(desktop, "program start to the library page painted, 1000 crosshairs");
        else
            desktop.reload_main();
        if (wanted("library"))
            library_page(desktop);
        if (wanted("editor"))
            editor_drag(desktop);
    } catch (const std::exception& error) {
        // Any failure, from fail or from the automation channel, ends here with a message and exit
        // status 1.
        std::fprintf(stderr, "main_window_bench: %s\n", error.what());
        return 1;
    }
}
