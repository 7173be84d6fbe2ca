// From an edit of the library to the new crosshair on the screen, and the main window's
// start with a large library, in the real program over a stand-in game. Run on a
// private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/edit_to_pixels_bench
//
// An edit is a crosshair switch delivered to the main window as the hotkey poller would
// send it: the library store makes another crosshair active, the main window publishes
// it 16 ms later, and the overlay page draws it. The time runs from sending the event
// until the screen around the centre shows only the new crosshair's colour.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "desktop.h"
#include "game.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEdits = 50;
constexpr int kReloads = 5;
constexpr int kLargeLibrary = 1000;

struct Colour {
    int r, g, b;
};
// The fill colours of the first and third built-in crosshairs (green and red crosses).
constexpr Colour kGreen{0x38, 0xf2, 0x8b};
constexpr Colour kRed{0xff, 0x3b, 0x4a};

double milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char* what, const std::vector<double>& times, const char* target) {
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    std::printf("%s, %zu runs:\n  median %.1f ms, min %.1f ms, max %.1f ms%s\n", what, times.size(),
                median(times), times.empty() ? 0 : *low, times.empty() ? 0 : *high, target);
}

// Counts the pixels of two colours in a square around the centre of the composited
// screen, read straight from the X server (a file screenshot takes far longer than the
// frames being timed).
class CentreReader {
  public:
    CentreReader() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_))
            throw std::runtime_error("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~CentreReader() { xcb_disconnect(connection_); }
    CentreReader(const CentreReader&) = delete;
    CentreReader& operator=(const CentreReader&) = delete;

    // Pixels within the tolerance of `wanted`, and of `other`.
    std::pair<int, int> count(Colour wanted, Colour other) {
        constexpr int kHalf = 100;
        const auto reply = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>(
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                              kScreenWidth / 2 - kHalf, kScreenHeight / 2 - kHalf,
                                              2 * kHalf, 2 * kHalf, ~0u),
                                nullptr),
            &std::free);
        if (!reply)
            return {0, 0};
        // Depth 24 in 32-bit units: blue, green, red, unused.
        const std::uint8_t* data = xcb_get_image_data(reply.get());
        const int length = xcb_get_image_data_length(reply.get());
        std::pair<int, int> counts{0, 0};
        for (int i = 0; i + 3 < length; i += 4) {
            const Colour pixel{data[i + 2], data[i + 1], data[i]};
            counts.first += near(pixel, wanted);
            counts.second += near(pixel, other);
        }
        return counts;
    }

    // Waits until the centre shows `wanted` and nothing of `other`.
    bool wait_for(Colour wanted, Colour other, std::chrono::milliseconds limit = 10s) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            const auto [wanted_pixels, other_pixels] = count(wanted, other);
            if (wanted_pixels >= 20 && other_pixels == 0)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

  private:
    static bool near(Colour a, Colour b) {
        return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

struct Desktop {
    FreshHome home;
    XProbe x;
    std::optional<Program> program;
    std::optional<Automation> automation;
    std::optional<Game> game;

    void fail(const char* what) { throw std::runtime_error(what); }

    Desktop() {
        program.emplace(std::vector<std::string>{}, home.environment());
        automation.emplace(home.root / "automation.sock");
        if (!eventually([&] { return automation->state().is_object(); }, 60s) ||
            !automation->wait_ready("main", 60s))
            fail("the program did not start");
        game.emplace();
        if (!game_in_front(x))
            fail("the stand-in game is not in front");
    }

    // Reloads the main window, as after a restart; `before` runs first in the page.
    void reload_main(const std::string& before = "") {
        automation->eval("main", before +
                                     "; window.__reloading = true; "
                                     "setTimeout(() => location.reload(), 0); return true;");
        if (!automation->wait_ready("main", 60s))
            fail("the main window did not reload");
    }
};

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

// Replaces library.json with `count` copies of the saved built-ins under new ids.
void write_large_library(Desktop& desktop, int count) {
    const Json size = desktop.automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        const file = JSON.parse(await host.invoke("plugin:fs|read_text_file", {path: "library.json"}));
        const crosshairs = Array.from({length: )JS" + std::to_string(count) +
                                                           R"JS(}, (_, i) => ({
            ...file.crosshairs[i % file.crosshairs.length],
            id: "user-" + i, name: "Crosshair " + i, source: "local"}));
        const text = JSON.stringify({...file, activeId: "user-0", crosshairs});
        await host.invoke("plugin:fs|write_text_file", {path: "library.json", contents: text});
        return text.length;)JS");
    std::printf("library.json with %d crosshairs: %.0f KiB\n", count, size.get<double>() / 1024);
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

int main() {
    using namespace tarvex::e2e;
    try {
        Desktop desktop;
        report("edit in the library store to the new crosshair on the screen",
               edit_to_pixels(desktop), " (target under 150 ms)");
        // The edits above saved library.json: the built-ins only, with the cross the
        // last edit made active.
        std::this_thread::sleep_for(1s);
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
