// The README's install for oneself, without root: its lines typed as they stand into a
// fresh clone of this checkout, on a machine that has the Debian packages already, and
// the program started from where they installed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "desktop.h"
#include "installed_tree.h"
#include "shell.h"

namespace tarvex::e2e {
namespace {

// The lines of the README's first code block that holds `marker`, in order.
std::vector<std::string> block_lines(const std::string& readme, const std::string& marker) {
    std::istringstream lines(readme);
    std::vector<std::string> block;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            if (inside) {
                for (const auto& typed : block) {
                    if (typed.find(marker) != std::string::npos)
                        return block;
                }
                block.clear();
            }
            inside = !inside;
        } else if (inside && !line.empty()) {
            block.push_back(line);
        }
    }
    return {};
}

class ReadmeInstall : public testing::Test {
  protected:
    void SetUp() override {
        if (run("git -C " + quoted(TARVEX_SOURCE_DIR) + " rev-parse").code != 0)
            GTEST_SKIP() << "the source is not a git checkout";
        std::filesystem::create_directory(home());
        const Outcome cloned =
            run("git clone --quiet " + quoted(TARVEX_SOURCE_DIR) + " " + quoted(clone()));
        ASSERT_EQ(cloned.code, 0) << cloned.output;
    }

    std::filesystem::path home() const { return scratch.root / "home"; }
    std::filesystem::path clone() const { return scratch.root / "tarvex"; }

    // A line as the user types it at the top of the clone, in their own home. They have
    // built before: the compiler cache and npm's downloads are the ones this machine's
    // builds use, so that only what differs is built or fetched.
    Outcome typed(const std::string& line, const std::string& path = "") const {
        std::string environment = "HOME=" + quoted(home());
        if (!path.empty())
            environment += " PATH=" + shell_word(path);
        if (!std::getenv("CCACHE_DIR")) {
            environment +=
                " CCACHE_DIR=" + quoted(std::filesystem::path(TARVEX_SOURCE_DIR) / "build/ccache");
        }
        if (const char* own_home = std::getenv("HOME"))
            environment += " npm_config_cache=" + quoted(std::filesystem::path(own_home) / ".npm");
        return run("cd " + quoted(clone()) + " && env -u TARVEX_REBUILD_WEB " + environment +
                   " bash -c " + shell_word(line));
    }

    FreshHome scratch;
};

TEST_F(ReadmeInstall, TheLinesWithoutRootInstallTarvexIntoTheHomeFolderAndRemoveIt) {
    const auto lines = block_lines(read_file(clone() / "README.md"), "--prefix ~/.local");
    ASSERT_FALSE(lines.empty()) << "no README block installs into ~/.local";
    const auto install = std::ranges::find_if(
        lines, [](const std::string& line) { return line.starts_with("scripts/build release"); });
    ASSERT_NE(install, lines.end());

    // Typed before the step that installs the build's tools: one line that says which
    // step it is, and nothing built, fetched or installed.
    const Outcome too_early = typed(*install);
    EXPECT_NE(too_early.code, 0);
    EXPECT_EQ(std::ranges::count(too_early.output, '\n'), 1) << too_early.output;
    EXPECT_NE(too_early.output.find("run scripts/bootstrap"), std::string::npos)
        << too_early.output;
    EXPECT_FALSE(std::filesystem::exists(clone() / "build")) << too_early.output;
    EXPECT_FALSE(std::filesystem::exists(home() / ".local"));

    for (auto line = lines.begin(); line <= install; ++line) {
        const Outcome outcome = typed(*line);
        ASSERT_EQ(outcome.code, 0) << *line << "\n" << outcome.output;
    }
    const auto prefix = home() / ".local";
    EXPECT_EQ(files_below(prefix), installed_files());
    const std::string entry = read_file(prefix / "share/applications" / (kAppId + ".desktop"));
    EXPECT_EQ(entry_value(entry, "Exec"), "\"" + (prefix / "bin/tarvex").string() + "\"");

    {
        FreshHome settings;
        Program program(
            {}, settings.environment(), std::nullopt,
            {"/bin/sh", "-c", "shift; exec \"$0\" \"$@\"", (prefix / "bin/tarvex").string()});
        XProbe probe;
        std::optional<std::uint32_t> window;
        EXPECT_TRUE(eventually([&] {
            window = probe.find("Tarvex");
            return window && probe.facts(*window).mapped;
        }));
    }

    for (auto line = install + 1; line != lines.end(); ++line) {
        const Outcome outcome = typed(*line);
        ASSERT_EQ(outcome.code, 0) << *line << "\n" << outcome.output;
    }
    EXPECT_EQ(files_below(prefix), std::set<std::string>());
}

// The build's tools need a newer Node.js than Debian 12 has, which scripts/bootstrap
// cannot install: a user with an older one is told what to install, not sent to it.
TEST_F(ReadmeInstall, WithAnOlderNodeTheBuildSaysWhichToInstall) {
    const Outcome real_node = run("command -v node");
    ASSERT_EQ(real_node.code, 0) << real_node.output;
    // The machine's own node, taking itself for 18.19.
    const auto old_node = scratch.root / "old-node";
    std::filesystem::create_directory(old_node);
    std::ofstream(old_node / "as-18.cjs")
        << "Object.defineProperty(process.versions, 'node', { value: '18.19.0' });\n"
           "Object.defineProperty(process, 'version', { value: 'v18.19.0' });\n";
    std::ofstream(old_node / "node")
        << "#!/bin/sh\nexec " << shell_word(real_node.output.substr(0, real_node.output.find('\n')))
        << " --require " << quoted(old_node / "as-18.cjs") << " \"$@\"\n";
    std::filesystem::permissions(old_node / "node", std::filesystem::perms::owner_all);
    const std::string path = old_node.string() + ":" + std::getenv("PATH");

    for (const std::string line : {"scripts/build release", "scripts/bootstrap"}) {
        const Outcome outcome = typed(line, path);
        EXPECT_NE(outcome.code, 0) << line;
        EXPECT_EQ(std::ranges::count(outcome.output, '\n'), 1) << outcome.output;
        EXPECT_NE(outcome.output.find("Node.js 20.19 or newer and node is v18.19.0: install a "
                                      "newer Node.js (Debian 13's, or NodeSource's on Debian 12)"),
                  std::string::npos)
            << outcome.output;
    }
    EXPECT_FALSE(std::filesystem::exists(clone() / "build"));
    EXPECT_FALSE(std::filesystem::exists(clone() / "web/node_modules"));
}

}  // namespace
}  // namespace tarvex::e2e
