// What a user installs: the tree `cmake --install` writes and the Debian package CPack
// makes, both from this build, and the program started from the installed place.
#include <gtest/gtest.h>

#include <sstream>

#include "desktop.h"
#include "installed_tree.h"
#include "shell.h"

namespace tarvex::e2e {
namespace {

// What the package adds for Debian: the terms of what it holds, its changelog, and what
// lintian is told to accept, with the reason.
std::set<std::string> packaged_files() {
    std::set<std::string> files = installed_files();
    files.insert({"share/doc/tarvex/copyright", "share/doc/tarvex/changelog.gz",
                  "share/lintian/overrides/tarvex"});
    return files;
}

// A PNG's width and height from its header.
std::pair<int, int> png_size(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG")
        return {0, 0};
    const auto number = [&](std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return {number(16), number(20)};
}

TEST(InstalledTree, HoldsTheProgramItsEntryIconsMetainfoAndManualPageAllValid) {
    FreshHome scratch;
    const auto prefix = scratch.root / "prefix with space";
    const Outcome install = run(std::string(TARVEX_CMAKE) + " --install " + TARVEX_BUILD_DIR +
                                " --prefix " + quoted(prefix));
    ASSERT_EQ(install.code, 0) << install.output;
    EXPECT_EQ(files_below(prefix), installed_files());

    const auto entry_path = prefix / "share/applications" / (kAppId + ".desktop");
    const Outcome entry_check = run("desktop-file-validate " + quoted(entry_path));
    EXPECT_EQ(entry_check.code, 0) << entry_check.output;
    EXPECT_EQ(entry_check.output, "");
    const std::string entry = read_file(entry_path);
    EXPECT_EQ(entry_value(entry, "Exec"), "\"" + (prefix / "bin/tarvex").string() + "\"");
    EXPECT_EQ(entry_value(entry, "Icon"), kAppId);
    EXPECT_EQ(entry_value(entry, "Terminal"), "");

    const Outcome metainfo_check =
        run("appstreamcli validate --no-net --pedantic " +
            quoted(prefix / "share/metainfo" / (kAppId + ".metainfo.xml")));
    EXPECT_EQ(metainfo_check.code, 0) << metainfo_check.output;

    for (const auto& size : kIconSizes) {
        const auto icon =
            prefix / "share/icons/hicolor" / (size + "x" + size) / "apps" / (kAppId + ".png");
        EXPECT_EQ(png_size(icon), std::make_pair(std::stoi(size), std::stoi(size))) << icon;
    }

    // man finds the page below a prefix whose programs are on the PATH, as ~/.local's are.
    const std::string man = "env -u MANPATH PATH=" + quoted(prefix / "bin") + ":/usr/bin:/bin man ";
    const Outcome where = run(man + "-w tarvex");
    EXPECT_EQ(where.output, (prefix / "share/man/man1/tarvex.1.gz").string() + "\n");
    const Outcome page = run("MANWIDTH=80 " + man + "--warnings tarvex");
    EXPECT_EQ(page.code, 0) << page.output;
    EXPECT_NE(page.output.find("--minimized"), std::string::npos) << page.output;
    EXPECT_EQ(page.output.find("troff:"), std::string::npos) << page.output;
}

// One package for the whole journey: reading the program's library needs takes a while.
TEST(Package, HoldsTheInstalledFilesNeedsItsLibrariesAndItsProgramRunsFromWhereItIs) {
    FreshHome scratch;
    const auto out = scratch.root / "package";
    const Outcome pack = run(std::string(TARVEX_CPACK) + " -G DEB --config " + TARVEX_BUILD_DIR +
                             "/CPackConfig.cmake -B " + quoted(out));
    ASSERT_EQ(pack.code, 0) << pack.output;
    std::filesystem::path deb;
    for (const auto& item : std::filesystem::directory_iterator(out)) {
        if (item.path().extension() == ".deb")
            deb = item.path();
    }
    ASSERT_FALSE(deb.empty()) << pack.output;

    const Outcome contents = run("dpkg-deb --contents " + quoted(deb));
    ASSERT_EQ(contents.code, 0) << contents.output;
    std::set<std::string> files;
    std::istringstream lines(contents.output);
    for (std::string line; std::getline(lines, line);) {
        const auto path = line.substr(line.rfind(' ') + 1);
        if (line.starts_with("-"))
            files.insert(path.starts_with("./usr/") ? path.substr(6) : path);
    }
    EXPECT_EQ(files, packaged_files());

    const Outcome depends = run("dpkg-deb --field " + quoted(deb) + " Depends");
    ASSERT_EQ(depends.code, 0) << depends.output;
    for (const char* library : {"libwebkit2gtk-4.1-0", "libgtk-3-0", "libayatana-appindicator3-1",
                                "libxcb1", "libcurl4", "libsodium23"}) {
        EXPECT_NE(depends.output.find(library), std::string::npos)
            << library << " in " << depends.output;
    }
    // "Run as administrator" needs pkexec, which the desktop may lack.
    EXPECT_EQ(run("dpkg-deb --field " + quoted(deb) + " Suggests").output, "pkexec\n");

    const auto root = scratch.root / "root";
    const Outcome unpack = run("dpkg-deb --extract " + quoted(deb) + " " + quoted(root));
    ASSERT_EQ(unpack.code, 0) << unpack.output;
    const std::string entry = read_file(root / "usr/share/applications" / (kAppId + ".desktop"));
    EXPECT_EQ(entry_value(entry, "Exec"), "\"/usr/bin/tarvex\"");

    // Started from the unpacked tree, as the session would start it from /usr/bin: the
    // launcher runs the path it is given and drops the build's own program that follows.
    const auto installed = root / "usr/bin/tarvex";
    FreshHome home;
    Program program({}, home.environment(), std::nullopt,
                    {"/bin/sh", "-c", "shift; exec \"$0\" \"$@\"", installed.string()});
    Automation automation(home.root / "automation.sock");
    ASSERT_TRUE(automation.wait_ready("main"));
    XProbe probe;
    std::optional<std::uint32_t> window;
    ASSERT_TRUE(eventually([&] {
        window = probe.find("Tarvex");
        return window && probe.facts(*window).mapped;
    }));
    const Outcome window_class = run("xprop -id " + std::to_string(*window) + " WM_CLASS");
    EXPECT_NE(window_class.output.find(", \"" + entry_value(entry, "StartupWMClass") + "\"\n"),
              std::string::npos)
        << window_class.output;

    EXPECT_EQ(automation.invoke("main", "host.autostart.enable", Json::object()),
              (Json{{"value", nullptr}}));
    const std::string autostart = read_file(home.root / "config/autostart" / (kAppId + ".desktop"));
    EXPECT_EQ(entry_value(autostart, "Exec"),
              "\"" + std::filesystem::canonical(installed).string() + "\" --minimized");
    const std::string icon = entry_value(autostart, "Icon");
    EXPECT_EQ(icon, entry_value(entry, "Icon"));
    EXPECT_TRUE(
        std::filesystem::exists(root / "usr/share/icons/hicolor/scalable/apps" / (icon + ".svg")));
}

}  // namespace
}  // namespace tarvex::e2e
