// What the pages' calls cost the program while each stays within its window's bound, in
// the real program over a stand-in game. Run on a private desktop with a compositor:
//   scripts/with-desktop --compositor -- build/app/bench/e2e/call_cost_bench [case...]
//
// Each case makes in the page what its calls hand over (not measured), then starts its
// calls without waiting for them and asks the main window for an answer every 100 ms
// until every call has been answered (at most 90 s), reading every process's resident
// memory meanwhile. It prints the slowest answer, beside the slowest of the program's own
// thread alone (a question about its windows, which no page answers), each process's
// highest memory and how the calls were answered. Targets: every answer within 1 s, every
// process under 600 MB. A process past 2500 MB ends the case.
//
// Cases: json-numbers and json-objects (the main page makes one call whose arguments are
// a JSON array as long as the call bound allows, of numbers or of small objects),
// json-posted (the numbers posted straight to the message handler, past the interface),
// writes-8 (eight writes of 64 MiB of text at once), utf8-3 (one write of 64 Mi
// characters of three UTF-8 bytes each), appends-100k (100,000 small appends at once to
// the file one write began), overlay-post-512 (the overlay page posts a text of 512 MB
// straight to the message handler, past the page interface).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/page_call_bound.h"
#include "memory_watch.h"
#include "program_over_game.h"

namespace tarvex::e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLongest = 90s;
constexpr auto kAskEvery = 100ms;
constexpr long kStopMib = 2500;

// Shared by every case's script: `post` sends a call straight to the message handler,
// `invoke` through the page interface; `finish` records how the calls were answered.
constexpr const char* kHelpers = R"JS(
  window.__calls = null;
  const post = async (message) => {
    const reply = JSON.parse(await window.webkit.messageHandlers.tarvex.postMessage(message));
    if (!reply.ok) throw reply.error;
  };
  const invoke = (name, args, text) => window.__TARVEX__.invoke(name, args, text);
  const finish = async (started, calls) => {
    const tally = {};
    for (const result of await Promise.allSettled(calls)) {
      const answer = result.status === "fulfilled" ? "answered" : String(result.reason).slice(0, 160);
      tally[answer] = (tally[answer] ?? 0) + 1;
    }
    window.__calls = {tally, ms: Math.round(performance.now() - started)};
  };
  const started = performance.now();
)JS";

struct Case {
    const char* window;
    std::string script;  // starts the calls, after kHelpers
    // What to print about the data folder once the calls are answered.
    std::function<std::string(const std::filesystem::path&)> files;
    // Makes what the calls hand over, in the page, before anything is measured.
    std::string prepare = "";
};

std::string file_sizes(const std::filesystem::path& folder, const std::string& prefix) {
    std::string text;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    for (const auto& path : found) {
        text += (text.empty() ? "" : ", ") + path.filename().string() + " " +
                std::to_string(std::filesystem::file_size(path));
    }
    return text.empty() ? "none" : text;
}

// Makes a JSON array of `item` repeated to fill the main window's call bound: the
// arguments' text, window.__text, and for a call through the page interface the
// arguments themselves, window.__args.
std::string json_arguments(const std::string& item, bool straight) {
    return R"JS(
  const bound = )JS" +
           std::to_string(kMainWindowCallBound) +
           R"JS(;
  const item = )JS" +
           Json(item).dump() +
           R"JS(;
  const count = Math.floor((bound - "runtime_info".length - 16) / (item.length + 1));
  window.__text = '{"list":[' + (item + ",").repeat(count - 1) + item + "]}";
  window.__text.charCodeAt(0);
  if ()JS" +
           (straight ? "false" : "true") + R"JS() window.__args = JSON.parse(window.__text);
  return window.__text.length;)JS";
}

// One call with those arguments.
const std::string kJsonThroughInterface = R"JS(
  finish(started, [invoke("runtime_info", window.__args)]);
  return true;)JS";
const std::string kJsonPosted = R"JS(
  finish(started, [post(["runtime_info", window.__text])]);
  return true;)JS";

const std::map<std::string, Case>& cases() {
    static const std::map<std::string, Case> all{
        {"json-numbers", {"main", kJsonThroughInterface, nullptr, json_arguments("0", false)}},
        {"json-objects",
         {"main", kJsonThroughInterface, nullptr, json_arguments(R"({"a":0})", false)}},
        {"json-posted", {"main", kJsonPosted, nullptr, json_arguments("0", true)}},
        {"writes-8",
         {"main", R"JS(
  const text = "x".repeat(64 * 1024 * 1024);
  finish(started, Array.from({length: 8}, (_, i) =>
      invoke("plugin:fs|write_text_file", {path: "written-" + i + ".txt"}, text)));
  return text.length;)JS",
          [](const std::filesystem::path& folder) { return file_sizes(folder, "written-"); }}},
        {"utf8-3",
         {"main", R"JS(
  const text = "\u20ac".repeat(64 * 1024 * 1024);
  finish(started, [invoke("plugin:fs|write_text_file", {path: "euros.txt"}, text)]);
  return text.length;)JS",
          [](const std::filesystem::path& folder) { return file_sizes(folder, "euros"); }}},
        {"appends-100k",
         {"main", R"JS(
  (async () => {
    await invoke("plugin:fs|write_text_file", {path: "appended.txt"}, "");
    finish(started, Array.from({length: 100000}, () =>
        invoke("plugin:fs|write_text_file", {path: "appended.txt", append: true}, "0123456789")));
  })();
  return 100000;)JS",
          [](const std::filesystem::path& folder) { return file_sizes(folder, "appended"); }}},
        {"overlay-post-512",
         {"overlay", R"JS(
  const text = "x".repeat(512 * 1024 * 1024);
  finish(started, [post(["host.app.version", "{}", text])]);
  return text.length;)JS",
          nullptr}},
    };
    return all;
}

// The main window's answers: each question's round trip through the program and the page.
struct Answers {
    double slowest_ms = 0;
    int late = 0;
    int answered = 0;
    int unanswered = 0;

    void add(double ms, bool answered_at_all) {
        slowest_ms = std::max(slowest_ms, ms);
        late += ms > kAnswerTargetMs ? 1 : 0;
        (answered_at_all ? answered : unanswered) += 1;
    }
};

// Asks a window's page for a value, timing the main window's answers; a question left
// unanswered past the channel's own limit would have its answer read as the next one's,
// so the channel is opened afresh, unless the program is gone.
Json ask(ProgramOverGame& desktop, const std::string& window, const std::string& script,
         Answers& answers) {
    const auto asked = Clock::now();
    const Json answer =
        desktop.automation->request({{"op", "eval"}, {"window", window}, {"script", script}});
    if (window == "main")
        answers.add(ms_since(asked), answer.value("ok", false));
    if (answer.value("ok", false))
        return answer["value"];
    if (desktop.program->running()) {
        desktop.automation.reset();
        desktop.automation.emplace(desktop.home.root / "automation.sock");
    }
    return Json{{"unanswered", answer.value("error", "?")}};
}

void run_case(const std::string& name, const Case& c) {
    ProgramOverGame desktop;
    if (!c.prepare.empty())
        desktop.automation->eval(c.window, c.prepare);
    MemoryWatch memory(desktop.program->pid(), kStopMib);
    Answers answers;
    Answers program_alone;
    const auto start = Clock::now();
    // Starting the calls is an answer of the page too: its own copy of a post is made
    // before the call is handed on.
    const Json begun = ask(desktop, c.window, std::string(kHelpers) + c.script, answers);
    const double starting_ms = ms_since(start);
    Json calls;
    while (Clock::now() - start < kLongest && !memory.stopped() && desktop.program->running()) {
        const auto asked = Clock::now();
        ask(desktop, "main", "return performance.now()", answers);
        const auto windows_asked = Clock::now();
        const Json windows = desktop.automation->request({{"op", "windows"}});
        program_alone.add(ms_since(windows_asked), windows.value("ok", false));
        if (!windows.value("ok", false) && desktop.program->running()) {
            desktop.automation.reset();
            desktop.automation.emplace(desktop.home.root / "automation.sock");
        }
        calls = ask(desktop, c.window, "return window.__calls", answers);
        if (calls.is_object() && !calls.contains("unanswered"))
            break;
        std::this_thread::sleep_until(asked + kAskEvery);
    }
    const auto [peaks, most] = memory.peaks();
    std::printf(
        "%s: started with %s in %.0f ms; slowest answer of the main window %.0f ms, %d over "
        "1 s, %d answered, %d unanswered (of the program's thread alone %.0f ms); the calls: "
        "%s; peak resident MiB: %s; at the end: "
        "%s; most %ld MiB%s (targets: every answer within %.0f ms, every process under %ld MB; "
        "load %s)\n",
        name.c_str(), begun.dump().substr(0, 60).c_str(), starting_ms, answers.slowest_ms,
        answers.late, answers.answered, answers.unanswered, program_alone.slowest_ms,
        calls.dump().substr(0, 400).c_str(), peaks.c_str(), memory.lasts().c_str(), most,
        memory.stopped()
            ? (", stopped: a process passed " + std::to_string(kStopMib) + " MiB").c_str()
            : "",
        kAnswerTargetMs, kResidentTargetMib, load_average().c_str());
    if (c.files && !memory.stopped()) {
        std::printf("  files: %s\n",
                    c.files(desktop.home.root / "config" / "io.tarvex.desktop").c_str());
    }
    std::fflush(stdout);
}

}  // namespace
}  // namespace tarvex::e2e

int main(int argc, char** argv) {
    std::vector<std::string> chosen(argv + 1, argv + argc);
    if (chosen.empty()) {
        for (const auto& [name, c] : tarvex::e2e::cases())
            chosen.push_back(name);
    }
    std::printf("call cost: load %s\n", tarvex::e2e::load_average().c_str());
    int failed = 0;
    for (const std::string& name : chosen) {
        const auto found = tarvex::e2e::cases().find(name);
        if (found == tarvex::e2e::cases().end()) {
            std::printf("%s: no such case\n", name.c_str());
            ++failed;
            continue;
        }
        try {
            tarvex::e2e::run_case(name, found->second);
        } catch (const std::exception& error) {
            std::printf("%s: %s\n", name.c_str(), error.what());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
