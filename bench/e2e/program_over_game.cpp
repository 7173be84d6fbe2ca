#include "program_over_game.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "main_window.h"
#include "proc_figures.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Each channel may differ by up to 40. A pixel (0x50, 0xf2, 0x8b) is near kGreen because red
// differs by 24 and the other channels by 0.
bool near(Colour a, Colour b) {
    return std::abs(a.r - b.r) <= 40 && std::abs(a.g - b.g) <= 40 && std::abs(a.b - b.b) <= 40;
}

}  // namespace

ProgramOverGame::ProgramOverGame(const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::string>& environment) {
    // Starts from the fresh home's environment; a caller's entry overrides one of the same name.
    auto merged = home.environment();
    for (const auto& [name, value] : environment)
        merged[name] = value;
    program.emplace(arguments, merged);
    // The socket lies under the fresh home, so it is connected only after the program is emplaced.
    // The first wait allows up to 60 s for the state to answer as a JSON object before either
    // window is waited on.
    automation.emplace(home.root / "automation.sock");
    if (!eventually([&] { return automation->state().is_object(); }, 60s) ||
        !automation->wait_ready("main", 60s) || !automation->wait_ready("overlay", 60s) ||
        !main_window_started(*automation))
        fail("the program did not start");
    // A returning user's program: a first start's tour would move the main window
    // between pages and keep a timer running while it shows.
    if (!tour_closed(*automation))
        fail("the first start's tour did not close");
    // The game is started only after the tour is closed, so it is the last window raised.
    game.emplace();
    if (!game_in_front(x))
        fail("the stand-in game is not in front");
}

// Throwing from the constructor leaves the program, automation and home members it had already
// built to be destroyed.
void ProgramOverGame::fail(const std::string& what) {
    throw std::runtime_error(what);
}

void ProgramOverGame::reload_main(const std::string& before) {
    // The reload is put off with a zero timeout so that the eval can return true before the page
    // goes away. An empty `before` leaves a lone ";", an empty statement in JavaScript.
    automation->eval("main", before +
                                 "; window.__reloading = true; "
                                 "setTimeout(() => location.reload(), 0); return true;");
    if (!automation->wait_ready("main", 60s))
        fail("the main window did not reload");
}

std::uint32_t ProgramOverGame::overlay_window() {
    // Takes the first window labelled "overlay"; a window without a handle gives 0.
    for (const Json& window : automation->value({{"op", "windows"}})) {
        if (window.value("label", "") == "overlay")
            return window.value("handle", std::uint32_t{0});
    }
    // fail never returns, so the end of this function is never reached without a value.
    fail("the program has no overlay window");
}

// A null display name makes xcb use the DISPLAY environment variable.
CentreReader::CentreReader() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_))
        throw std::runtime_error("cannot connect to the X server");
    // Uses the root window of the first screen the server lists.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

CentreReader::~CentreReader() {
    xcb_disconnect(connection_);
}

std::pair<int, int> CentreReader::count(Colour wanted, Colour other) {
    constexpr int kHalf = 100;
    // Reads a 200 by 200 square from the centre minus 100 on each axis, 40000 pixels, with all
    // planes in the mask.
    const auto reply = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>(
        xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, kScreenWidth / 2 - kHalf,
                          kScreenHeight / 2 - kHalf, 2 * kHalf, 2 * kHalf, ~0u),
            nullptr),
        &std::free);
    // A failed request reads as zero pixels of either colour.
    if (!reply)
        return {0, 0};
    // Depth 24 in 32-bit units: blue, green, red, unused.
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    const int length = xcb_get_image_data_length(reply.get());
    std::pair<int, int> counts{0, 0};
    // `i + 3 < length` stops before a partial last pixel.
    for (int i = 0; i + 3 < length; i += 4) {
        const Colour pixel{data[i + 2], data[i + 1], data[i]};
        // A pixel within 40 of both colours counts for both.
        counts.first += near(pixel, wanted);
        counts.second += near(pixel, other);
    }
    return counts;
}

bool CentreReader::wait_for(Colour wanted, Colour other, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        const auto [wanted_pixels, other_pixels] = count(wanted, other);
        // For example, 25 wanted pixels beside a single other pixel keeps the loop polling, and so
        // do 19 wanted pixels with none of the other. The loop checks about once a millisecond
        // until `limit`.
        if (wanted_pixels >= 20 && other_pixels == 0)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

bool CentreReader::wait_without(Colour gone, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        // `gone` is passed twice; only the first count is read.
        if (count(gone, gone).first == 0)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

double web_cpu_ms(ProgramOverGame& desktop) {
    double total = 0;
    for (const int pid : bench::descendant_processes(desktop.program->pid())) {
        // Linux keeps 15 characters of a process name, hence the cut name.
        if (bench::process_name(pid) == "WebKitWebProces")
            total += bench::cpu_time_ms(pid);
    }
    return total;
}

int desktop_process(const std::string& name) {
    // Looks among this process's siblings: the children of its parent.
    for (const int pid : bench::child_processes(::getppid())) {
        if (bench::process_name(pid) == name)
            return pid;
    }
    return 0;
}

void write_large_library(ProgramOverGame& desktop, int count, int largest) {
    // Copies cycle through the built-ins that fit `largest`. With count 5 and three fitting, the
    // copies are 0, 1, 2, 0, 1. The script returns the character length of the written JSON.
    const Json size = desktop.automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        const read = () => host.invoke("plugin:fs|read_text_file", {path: "library.json"});
        // A first start has written no library yet: starring a card and taking the star
        // back makes the page save it.
        if (!(await host.invoke("plugin:fs|exists", {path: "library.json"}))) {
            document.querySelector('.nav-rail button[aria-label="Library"]').click();
            for (let i = 0; i < 400 && !document.querySelector(".card-star"); i++)
                await new Promise((resolve) => setTimeout(resolve, 25));
            const star = document.querySelector(".card-star");
            star.click();
            await new Promise((resolve) => setTimeout(resolve, 50));
            star.click();
            for (let i = 0; i < 400 && !(await host.invoke("plugin:fs|exists", {path: "library.json"})); i++)
                await new Promise((resolve) => setTimeout(resolve, 25));
        }
        const file = JSON.parse(await read());
        const copied = file.crosshairs.filter((c) => JSON.stringify(c).length <= )JS" +
                                                           std::to_string(largest) + R"JS();
        const crosshairs = Array.from({length: )JS" + std::to_string(count) +
                                                           R"JS(}, (_, i) => ({
            ...copied[i % copied.length],
            id: "user-" + i, name: "Crosshair " + i, source: "local"}));
        // Every kind, with outlines and blur: the costliest layers to draw.
        const kinds = ["cross", "circle", "dots", "arrows", "chevrons", "brackets", "polygon", "dot"];
        const layers = Array.from({length: 24}, (_, i) => ({
            ...file.crosshairs[0].layers[0],
            id: "layer-" + i, name: "Layer " + i, kind: kinds[i % kinds.length],
            gap: 6 + i, length: 8, thickness: 2, rotation: i * 7,
            fill: {color: "#38f28b", opacity: 1, blur: 1.5},
            outline: {enabled: true, color: "#000000", opacity: 1, thickness: 1, blur: 1}}));
        layers[0] = {...layers[0], kind: "cross", gap: 4, length: 6, rotation: 0};
        crosshairs.push({...file.crosshairs[0], id: "layers-24", name: "Twenty-four layers",
                         source: "local", layers});
        const text = JSON.stringify({...file, activeId: "user-0", crosshairs});
        await host.invoke("plugin:fs|write_text_file", {path: "library.json"}, text);
        return text.length;)JS");
    // Characters divided by 1024 are shown as KiB.
    std::printf("library.json with %d crosshairs and one of 24 layers: %.0f KiB\n", count,
                size.get<double>() / 1024);
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least `fraction` of them at or below it.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * values.size()));
    // With ten values, 0.99 gives rank ceil(9.9) = 10, the largest, and 0.5 gives rank 5, the
    // fifth smallest. Fraction 0 gives rank 0, which is clamped up to 1, the smallest.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void report(const char* what, const std::vector<double>& times, const char* target) {
    // On an empty list both iterators are end(), so they are dereferenced below only when times is
    // not empty.
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    // `target` is printed as given, straight after the max.
    std::printf("%s, %zu runs:\n  median %.1f ms, p99 %.1f ms, min %.1f ms, max %.1f ms%s\n", what,
                times.size(), percentile(times, 0.5), percentile(times, 0.99),
                times.empty() ? 0 : *low, times.empty() ? 0 : *high, target);
}

}  // namespace tarvex::e2e
