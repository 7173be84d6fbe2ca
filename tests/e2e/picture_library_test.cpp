// A library holding a picture that describes gigabytes of frames in a few megabytes,
// started under the real program: the picture is kept as it was stored and marked as not
// shown, and no process of the program grows for it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "main_window.h"
#include "picture_files.h"

namespace tarvex::e2e {
namespace {

constexpr long kResidentLimitMib = 600;

// The processes below `root`, from their parents in /proc.
std::vector<int> processes_below(int root) {
    std::vector<std::pair<int, int>> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The parent follows the command, which is in parentheses and may hold spaces.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        parents.emplace_back(std::stoi(name), parent);
    }
    std::vector<int> found{root};
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == found[i])
                found.push_back(pid);
        }
    }
    return found;
}

// Resident memory in MiB, from the process's status.
long resident_mib(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

TEST(PictureLibrary, AnAnimatedPngOverTheLimitsIsKeptMarkedAndCostsNoProcessItsFrames) {
    FreshHome home;
    // 120 frames of 4096 x 4096: 2.4 MB of file, 8 GB of frames.
    const std::string picture = data_url("image/png", animated_png(4096, 4096, 120));
    const Json layer{{"name", "Picture"},
                     {"kind", "image"},
                     {"visible", true},
                     {"scale", 0.05},
                     {"image", picture}};
    const Json library{{"version", 1},
                       {"activeId", "animated"},
                       {"categories", Json::array()},
                       {"seenBuiltins", Json::array()},
                       {"crosshairs", Json::array({{{"id", "animated"},
                                                    {"name", "Animated picture"},
                                                    {"category", "Custom"},
                                                    {"author", "You"},
                                                    {"source", "local"},
                                                    {"favorite", false},
                                                    {"layers", Json::array({layer})}}})}};
    const auto folder = home.root / "config" / "io.tarvex.desktop";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "library.json") << library.dump();

    Program program({}, home.environment(), home.root / "stderr.txt");
    Automation automation(home.root / "automation.sock");
    ASSERT_TRUE(automation.wait_ready("main", 60s));
    ASSERT_TRUE(main_window_started(automation));
    ASSERT_TRUE(tour_closed(automation));
    Json marked;
    EXPECT_TRUE(eventually([&] {
        marked = automation.eval(
            "main",
            "const card = document.querySelector('.card[aria-label=\"Animated picture\"]');"
            "return card?.querySelector('[aria-label=\"Picture not shown\"]')?.dataset.tooltip ?? "
            "null;");
        return marked.is_string();
    })) << "the card was never marked";
    EXPECT_EQ(marked,
              "Picture not shown. Animated pictures can be at most 256 megapixels over all their "
              "frames.");

    // A few seconds in which a decode of the frames would have taken gigabytes.
    long most = 0;
    for (int sample = 0; sample < 25; ++sample) {
        for (const int pid : processes_below(program.pid()))
            most = std::max(most, resident_mib(pid));
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_LT(most, kResidentLimitMib);

    // The file holds the picture as it was stored, whatever the page has written since.
    const Json stored = automation.eval(
        "main",
        "const text = await window.__TARVEX__.invoke('plugin:fs|read_text_file', "
        "{path: 'library.json'});"
        "return JSON.parse(text).crosshairs.find((c) => c.id === 'animated').layers[0].image;");
    EXPECT_EQ(stored, picture);
}

}  // namespace
}  // namespace tarvex::e2e
