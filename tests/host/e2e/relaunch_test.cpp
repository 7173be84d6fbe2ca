// "Run as administrator" end to end, with a stand-in for pkexec put first on the PATH.
// Where the tests run as root, the first copy runs as an ordinary user (nobody) and the
// stand-in is set-user-ID root, so the relaunched copy really starts as root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "desktop.h"

namespace tarvex::e2e {
namespace {

constexpr std::string_view kDeclined =
    "The system did not start Tarvex as administrator (the prompt was declined or failed).";
constexpr uid_t kNobody = 65534;

struct Relaunch : ::testing::Test {
    FreshHome home;
    const bool as_root = ::geteuid() == 0;
    const uid_t user = as_root ? kNobody : ::getuid();
    std::map<std::string, std::string> environment = home.environment();
    std::vector<std::string> as_user;
    std::optional<Program> program;
    std::optional<Automation> automation;
    int copy_pid = -1;

    void SetUp() override {
        const auto bin = home.root / "bin";
        std::filesystem::create_directory(bin);
        std::filesystem::copy_file(TARVEX_STANDIN_PKEXEC, bin / "pkexec");
        ::chmod((bin / "pkexec").c_str(), as_root ? 04755 : 0755);
        environment["HOME"] = home.root.string();
        environment["PATH"] = bin.string() + ":" + std::getenv("PATH");
        environment["PKEXEC_STANDIN_ANSWER"] = (home.root / "answer").string();
        const auto folder = home.root / "config" / "io.tarvex.desktop";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "library.json")
            << R"({"version":1,"crosshairs":[{"id":"mine","name":"Mine from before",)"
               R"("layers":[{"kind":"dot"}]}],"activeId":"mine"})";
        if (as_root) {
            // Everything of the user's is the user's; the stand-in stays root's.
            ::chown(home.root.c_str(), kNobody, kNobody);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root)) {
                if (entry.path() != bin / "pkexec")
                    ::lchown(entry.path().c_str(), kNobody, kNobody);
            }
            as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                       "--"};
        }
    }

    void TearDown() override {
        if (copy_pid > 0 && ::kill(copy_pid, 0) == 0)
            ::kill(copy_pid, SIGKILL);
    }

    void answer(const std::string& text) { std::ofstream(home.root / "answer") << text; }

    void connect() {
        automation.reset();
        automation.emplace(home.root / "automation.sock", user);
        ASSERT_TRUE(automation->wait_ready("main", 60s));
    }

    Json relaunch() { return automation->invoke("main", "relaunch_as_admin", Json::object()); }

    // The owners of everything below a folder other than `owner`.
    std::vector<std::string> owned_by_others(const std::filesystem::path& folder, uid_t owner) {
        std::vector<std::string> others;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            struct stat info {};
            if (::lstat(entry.path().c_str(), &info) == 0 && info.st_uid != owner)
                others.push_back(entry.path().string());
        }
        return others;
    }
};

TEST_F(Relaunch, TheElevatedCopyTakesOverWithTheUsersLibraryAndSingleInstance) {
    program.emplace(std::vector<std::string>{}, environment, std::nullopt, as_user);
    connect();
    EXPECT_EQ(automation->state()["elevated"], false);

    // Declined at the prompt, or the new copy ended before it took over: this copy keeps
    // running, and stays the one a later start hands over to.
    for (const char* failing : {"decline", "fail"}) {
        answer(failing);
        EXPECT_EQ(relaunch(), (Json{{"error", kDeclined}})) << failing;
        EXPECT_TRUE(program->running()) << failing;
    }
    Program later({}, environment, std::nullopt, as_user);
    EXPECT_EQ(later.wait_exit(), 0);
    EXPECT_TRUE(program->running());

    // Accepted: this copy ends once the new one holds the single instance.
    answer("accept");
    automation->request({{"op", "eval"},
                         {"window", "main"},
                         {"script", "await window.__TARVEX__.invoke('relaunch_as_admin', {});"}});
    EXPECT_EQ(program->wait_exit(60s), 0);
    connect();
    const Json state = automation->state();
    copy_pid = state["pid"].get<int>();
    EXPECT_EQ(state["elevated"], as_root);

    // It works in the user's folders, as the user.
    const Json library =
        automation->invoke("main", "plugin:fs|read_text_file", {{"path", "library.json"}});
    EXPECT_NE(library.value("value", "").find("Mine from before"), std::string::npos)
        << library.dump();
    std::ifstream status("/proc/" + std::to_string(copy_pid) + "/status");
    std::string line;
    while (std::getline(status, line) && !line.starts_with("Uid:")) {
    }
    const std::string id = std::to_string(user);
    EXPECT_EQ(line, "Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id);
    automation->eval("main", "localStorage.setItem('tarvex.probe.v1', 'written elevated');");
    EXPECT_EQ(owned_by_others(home.root / "data", user), std::vector<std::string>{});
    EXPECT_EQ(owned_by_others(home.root / "config", user), std::vector<std::string>{});

    // An ordinary start hands over to it.
    Program ordinary({}, environment, std::nullopt, as_user);
    EXPECT_EQ(ordinary.wait_exit(), 0);
    EXPECT_EQ(::kill(copy_pid, 0), 0);
    automation->value({{"op", "tray-menu"}, {"id", "quit"}});
    EXPECT_TRUE(eventually([&] { return ::kill(copy_pid, 0) != 0; }));
}

}  // namespace
}  // namespace tarvex::e2e
