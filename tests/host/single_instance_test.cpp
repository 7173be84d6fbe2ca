// One running copy per user: the folder it meets in, and later starts served from the
// main loop without ever holding it up.
#include "platform/gtk/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "files/scratch_folder.h"

namespace tarvex::gtk {
namespace {

using namespace std::chrono_literals;

// Sets environment variables for one test and puts the old values back.
class Environment {
  public:
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Without a runtime folder, the meeting place is a private folder of the user's own
// cache, not a name in /tmp that another user can take first.
TEST(SingleInstanceFolder, FallsBackToAPrivateFolderOfTheUsersOwnCache) {
    ScratchFolder scratch;
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", nullptr);
    environment.set("XDG_CACHE_HOME", (scratch / "cache").c_str());

    // Another user made the old guessable name first.
    const std::filesystem::path taken = "/tmp/io.tarvex.desktop-" + std::to_string(::getuid());
    bool made_taken = false;
    if (::geteuid() == 0 && !std::filesystem::exists(taken)) {
        made_taken = ::mkdir(taken.c_str(), 0755) == 0 && ::chown(taken.c_str(), 65534, 65534) == 0;
    }
    const auto folder = runtime_folder();
    auto claimed = SingleInstance::claim("io.tarvex.desktop", {"tarvex"}, "/");
    if (made_taken)
        std::filesystem::remove(taken);

    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(folder))
        << std::get<HostError>(folder);
    const auto expected = scratch / "cache" / "io.tarvex.desktop" / "instance";
    EXPECT_EQ(std::get<std::filesystem::path>(folder), expected);
    EXPECT_EQ(mode_of(expected), 0700u);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(claimed));
    EXPECT_TRUE(std::filesystem::exists(expected / "io.tarvex.desktop.sock"));

    // A runtime folder that is not private is passed over the same way; a private one is used.
    std::filesystem::create_directories(scratch / "run");
    std::filesystem::permissions(scratch / "run", std::filesystem::perms(0755));
    environment.set("XDG_RUNTIME_DIR", (scratch / "run").c_str());
    EXPECT_EQ(std::get<std::filesystem::path>(runtime_folder()), expected);
    std::filesystem::permissions(scratch / "run", std::filesystem::perms(0700));
    EXPECT_EQ(std::get<std::filesystem::path>(runtime_folder()), scratch / "run");
}

// A client that sends its message a byte at a time, as slowly as it likes.
struct SlowClient {
    explicit SlowClient(const std::filesystem::path& socket_path) {
        thread = std::thread([this, socket_path] {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const std::string message = std::string("TARVEX1\0/slow\0tarvex", 21);
                for (int sent = 0; sent < 200 && !stop; ++sent) {
                    const char byte = message[static_cast<std::size_t>(sent) % message.size()];
                    if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
                        cut_off = true;
                        break;
                    }
                    std::this_thread::sleep_for(100ms);
                }
            }
            ::close(fd);
        });
    }
    ~SlowClient() {
        stop = true;
        thread.join();
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> cut_off{false};
    std::thread thread;
};

TEST(SingleInstanceServing, AnswersALaterStartWhileASlowClientDripsAndCutsThatOneOff) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "run");
    std::filesystem::permissions(scratch / "run", std::filesystem::perms(0700));
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", (scratch / "run").c_str());

    auto claimed = SingleInstance::claim("io.tarvex.desktop", {"tarvex"}, "/");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(claimed));
    auto& instance = *std::get<std::unique_ptr<SingleInstance>>(claimed);
    std::vector<SingleInstance::SecondStart> starts;
    instance.serve([&](SingleInstance::SecondStart start) { starts.push_back(std::move(start)); });

    SlowClient slow(scratch / "run" / "io.tarvex.desktop.sock");
    // Runs the main loop until `done`, or gives up after a generous while.
    const auto run_until = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(5ms);
        }
        return done();
    };
    // Let the slow client in first.
    std::this_thread::sleep_for(300ms);
    auto later = std::async(std::launch::async, [] {
        return SingleInstance::claim("io.tarvex.desktop", {"tarvex", "--minimized"}, "/home");
    });
    ASSERT_TRUE(run_until([&] { return later.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(std::holds_alternative<SingleInstance::HandedOver>(later.get()));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string>{"tarvex", "--minimized"}));
    EXPECT_EQ(starts[0].working_folder, "/home");

    // The slow client is cut off at the deadline of its whole message, unanswered.
    EXPECT_TRUE(run_until([&] { return slow.cut_off.load(); }));
    EXPECT_EQ(starts.size(), 1u);
}

}  // namespace
}  // namespace tarvex::gtk
