// From an edit of the library to the new crosshair on the screen (a switch, and a colour
// picked in the editor), and the main window's start with a large library, in the real
// program over a stand-in game. Run on a private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/edit_to_pixels_bench
//
// An edit is a crosshair switch delivered to the main window as the hotkey poller would
// send it: the library store makes another crosshair active, the main window publishes
// it 16 ms later, and the overlay page draws it. The time runs from sending the event
// until the screen around the centre shows only the new crosshair's colour. An editor
// edit is a click on a colour swatch of the fill chip under the editing canvas; its time
// runs from the click's script being sent, and its stages are timed in the pages from
// the click: the main window's render and frame, the publication, the program's
// receipt of it and its hand-over to the overlay page, that page's receipt and frame,
// the program's drawing of the overlay window, and the pixels. With the argument
// "editor" only the editor's figures are taken.
#include <cstdio>
#include <string_view>
#include <thread>

#include "editor_page.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEdits = 50;
constexpr int kReloads = 5;
constexpr int kLargeLibrary = 1000;

double milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

using Desktop = ProgramOverGame;

std::vector<double> edit_to_pixels(Desktop& desktop) {
    // One switch cycling between the green and the red cross.
    desktop.reload_main(
        "const key = 'tarvex.settings.v1'; "
        "const s = JSON.parse(localStorage.getItem(key) ?? '{}'); "
        "s.hotkeys = {...(s.hotkeys ?? {}), switches: [{id: 'bench', vk: 120, mode: 'cycle', "
        "crosshairs: ['builtin-001', 'builtin-003']}]}; "
        "localStorage.setItem(key, JSON.stringify(s))");
    CentreReader screen;
    if (!screen.wait_for(kGreen, kRed, 30s))
        desktop.fail("the green cross is not shown");
    desktop.automation->settle();

    std::vector<double> times;
    for (int edit = 0; edit < kEdits; ++edit) {
        const bool to_red = edit % 2 == 0;
        const auto start = Clock::now();
        desktop.automation->eval(
            "main", "window.__TARVEX__.emitTo('main', 'tarvex://switch', 0); return true;");
        if (!screen.wait_for(to_red ? kRed : kGreen, to_red ? kGreen : kRed))
            desktop.fail("an edit never reached the screen");
        times.push_back(milliseconds(Clock::now() - start));
        // Edits at a person's pace: the library save after each one runs in between.
        std::this_thread::sleep_for(500ms);
    }
    return times;
}

// Times in the pages, as milliseconds since the epoch, so that the pages and the
// benchmark read one clock.
const std::string kEpochNow = "const epochNow = () => performance.timeOrigin + performance.now();";

// The stages of an editor edit, each timed from the swatch's click.
struct EditStages {
    std::vector<double> rendered;       // React's render and commit of the change done
    std::vector<double> frame;          // the main window's next frame begun
    std::vector<double> painted;        // that frame done (the first timer after it)
    std::vector<double> published;      // the crosshair published (the payload stored)
    std::vector<double> sent;           // the program asked to send it to the overlay
    std::vector<double> delivered;      // the program handed it to the overlay's view
    std::vector<double> received;       // the overlay page handed the payload
    std::vector<double> overlay_frame;  // the overlay page's next frame begun
    std::vector<double> drawn;          // the overlay page's frame that draws it done
    std::vector<double> window_drawn;   // the program's window drew that frame
    std::vector<double> pixels;         // the new colour all over the centre of the screen
};

// Marks the main page's publications and the overlay page's receipts and frames; each
// edit clears the marks and reads them back afterwards.
void watch_edit_stages(Desktop& desktop) {
    desktop.automation->eval("main", kEpochNow + R"JS(
        window.__editStages = {};
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          setItem.call(this, key, value);
          if (key === "tarvex.active.v1") window.__editStages.published ??= epochNow();
        };
        return true;)JS");
    desktop.automation->eval("overlay", kEpochNow + R"JS(
        window.__editStages = {};
        const requestFrame = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => requestFrame((time) => {
          const stages = window.__editStages;
          if (stages.received !== undefined) stages.frame ??= epochNow();
          callback(time);
          if (stages.received !== undefined) stages.drawn ??= epochNow();
        });
        await window.__TARVEX__.listen("tarvex://active", () => {
          window.__editStages.received ??= epochNow();
        });
        return true;)JS");
}

// The editor open on the active (green) cross; each edit picks the other colour.
std::vector<double> editor_edit_to_pixels(Desktop& desktop, EditStages& stages) {
    desktop.reload_main("localStorage.removeItem('tarvex.active.v1')");
    CentreReader screen;
    if (!screen.wait_for(kGreen, kRed, 30s))
        desktop.fail("the green cross is not shown");
    if (desktop.automation->eval("main", editor_page::open()) != true)
        desktop.fail("the editor did not open");
    desktop.automation->settle();
    watch_edit_stages(desktop);
    const Json read_times{{"op", "times"}};
    std::vector<double> times;
    for (int edit = 0; edit < kEdits; ++edit) {
        const bool to_red = edit % 2 == 0;
        desktop.automation->eval("overlay", "window.__editStages = {}; return true;");
        // The popover is opened beforehand, and the swatch takes the focus as the mouse
        // button's press gives it in WebKitGTK (the hex field it leaves would otherwise be
        // rewritten while focused, which repaints the whole window): the edit is the
        // swatch's click alone.
        const std::string colour = Json(to_red ? "#ff3b4a" : "#38f28b").dump();
        desktop.automation->eval("main", editor_page::kFind + R"JS(
            if (!document.querySelector(".color-popover")) (await find(".stage-chip .color-field")).click();
            (await find(".color-popover .swatch", )JS" +
                                             colour + R"JS()).focus();
            await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
            return true;)JS");
        // The program's draws so far are of no interest.
        desktop.automation->value(read_times);
        const auto start = Clock::now();
        const auto start_epoch = std::chrono::system_clock::now();
        const Json click = desktop.automation->eval("main", kEpochNow + R"JS(
            const swatch = [...document.querySelectorAll(".color-popover .swatch")].find(
              (element) => element.getAttribute("aria-label").toLowerCase() === )JS" +
                                                                colour + R"JS();
            const stages = window.__editStages = {};
            requestAnimationFrame(() => {
              stages.frame = epochNow();
              setTimeout(() => { stages.painted = epochNow(); });
            });
            stages.click = epochNow();
            swatch.click();
            // React renders the change in a microtask queued by the click.
            queueMicrotask(() => { stages.rendered = epochNow(); });
            return stages.click;)JS");
        if (!screen.wait_for(to_red ? kRed : kGreen, to_red ? kGreen : kRed))
            desktop.fail("an editor edit never reached the screen");
        const auto end = Clock::now();
        times.push_back(milliseconds(end - start));
        const double click_at = click.get<double>();
        const double pixels_at =
            std::chrono::duration<double, std::milli>(start_epoch.time_since_epoch()).count() +
            milliseconds(end - start);
        const Json program = desktop.automation->value(read_times);
        const Json main = desktop.automation->eval("main", "return window.__editStages;");
        const Json overlay = desktop.automation->eval("overlay", "return window.__editStages;");
        const auto stage = [&](std::vector<double>& into, const Json& page, const char* name) {
            if (page.contains(name))
                into.push_back(page[name].get<double>() - click_at);
        };
        stage(stages.rendered, main, "rendered");
        stage(stages.frame, main, "frame");
        stage(stages.painted, main, "painted");
        stage(stages.published, main, "published");
        // The program's times of this edit: those after the click.
        const auto program_stage = [&](std::vector<double>& into, const Json& times,
                                       const char* name) {
            if (times.contains(name) && times[name].get<double>() >= click_at)
                into.push_back(times[name].get<double>() - click_at);
        };
        program_stage(stages.sent, program["sent"], "tarvex://active");
        program_stage(stages.delivered, program["delivered"], "tarvex://active");
        stage(stages.received, overlay, "received");
        stage(stages.overlay_frame, overlay, "frame");
        stage(stages.drawn, overlay, "drawn");
        // The overlay window's first draw after its page drew the new crosshair.
        if (overlay.contains("drawn") && program["drawn"].contains("overlay")) {
            for (const Json& time : program["drawn"]["overlay"]) {
                if (time.get<double>() >= overlay["drawn"].get<double>()) {
                    stages.window_drawn.push_back(time.get<double>() - click_at);
                    break;
                }
            }
        }
        stages.pixels.push_back(pixels_at - click_at);
        std::this_thread::sleep_for(500ms);
    }
    return times;
}

void report_edit_stages(const EditStages& stages) {
    std::printf("  where an editor edit's time goes, from the swatch's click:\n");
    report("    React's render and commit done", stages.rendered, "");
    report("    main window's next frame begun", stages.frame, "");
    report("    main window's frame done", stages.painted, "");
    report("    crosshair published: the main window's share", stages.published,
           " (target median under 20 ms: the 16 ms publish delay and under 4 ms more)");
    report("    the program asked to send it to the overlay", stages.sent, "");
    report("    the program handed it to the overlay's view", stages.delivered, "");
    report("    overlay page handed the payload", stages.received, "");
    report("    overlay page's next frame begun", stages.overlay_frame, "");
    report("    overlay page's frame drawn", stages.drawn, "");
    report("    the program drew the overlay window's frame", stages.window_drawn,
           " (then the X server and the compositor)");
    report("    new pixels on the screen", stages.pixels, "");
}

// Reloads until the main window has published its active crosshair; returns the times
// from the reload to that publication.
std::vector<double> start_to_published(Desktop& desktop, const std::string& active_id) {
    std::vector<double> times;
    for (int run = 0; run < kReloads; ++run) {
        const auto start = Clock::now();
        desktop.reload_main("localStorage.removeItem('tarvex.active.v1')");
        const bool published = eventually(
            [&] {
                return desktop.automation->eval(
                           "main",
                           "const active = JSON.parse(localStorage.getItem('tarvex.active.v1')); "
                           "return active?.crosshair?.id ?? null") == active_id;
            },
            30s);
        if (!published)
            desktop.fail("the main window published nothing after a reload");
        times.push_back(milliseconds(Clock::now() - start));
    }
    return times;
}

// Reloads until the main window has painted its library page; returns the times from
// the page load, and from the library read, to that paint, as the page measures them.
std::pair<std::vector<double>, std::vector<double>> library_page_painted(Desktop& desktop) {
    std::vector<double> from_load;
    std::vector<double> from_read;
    for (int run = 0; run < kReloads; ++run) {
        desktop.reload_main();
        const Json times = desktop.automation->eval("main", R"JS(
            while (!document.querySelector('.app-content[data-page="library"]'))
                await new Promise((resolve) => setTimeout(resolve, 1));
            await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
            const painted = performance.now();
            const read = performance.getEntriesByName("tarvex:library-read")[0]?.startTime ?? painted;
            return [painted, painted - read];)JS");
        from_load.push_back(times[0].get<double>());
        from_read.push_back(times[1].get<double>());
    }
    return {from_load, from_read};
}

// The host's part of a load: reading library.json from the main page.
std::vector<double> library_read(Desktop& desktop) {
    const Json batches = desktop.automation->eval("main", R"JS(
        const times = [];
        for (let i = 0; i < 20; i++) {
            const start = performance.now();
            const text = await window.__TARVEX__.invoke("plugin:fs|read_text_file", {path: "library.json"});
            JSON.parse(text);
            times.push(performance.now() - start);
        }
        return times;)JS");
    std::vector<double> times;
    for (const Json& time : batches)
        times.push_back(time.get<double>());
    return times;
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    using namespace tarvex::e2e;
    // "editor": the editor's figures alone, for working on them.
    const bool editor_only = argc > 1 && std::string_view(argv[1]) == "editor";
    try {
        Desktop desktop;
        if (!editor_only)
            report("edit in the library store to the new crosshair on the screen",
                   edit_to_pixels(desktop), " (target under 150 ms)");
        // The edits above saved library.json: the built-ins only, with the cross the
        // last edit made active.
        std::this_thread::sleep_for(1s);
        // kEdits is even: the switches ended on the green cross, and so do the colours.
        static_assert(kEdits % 2 == 0);
        EditStages stages;
        report("colour picked in the editor to the new pixels on the screen",
               editor_edit_to_pixels(desktop, stages),
               " (target median under 33 ms, p99 under 50 ms)");
        report_edit_stages(stages);
        if (editor_only)
            return 0;
        report("main window reload to the active crosshair published, built-ins only",
               start_to_published(desktop, kEdits % 2 == 0 ? "builtin-001" : "builtin-003"), "");
        const auto [from_load, from_read] = library_page_painted(desktop);
        report("main window page load to the library page painted, built-ins only", from_load, "");
        report("library read to the library page painted, built-ins only", from_read,
               " (target under 300 ms)");
        write_large_library(desktop, kLargeLibrary);
        report("main window reload to the active crosshair published, 1000 crosshairs",
               start_to_published(desktop, "user-0"), "");
        report("reading and parsing library.json with 1000 crosshairs from the main page",
               library_read(desktop), "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "edit_to_pixels_bench: %s\n", error.what());
        return 1;
    }
}
