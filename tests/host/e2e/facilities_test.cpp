// The main window's file access and HTTP from the real program's pages: allowed inside
// their scopes from the main page, refused outside them and from the overlay page.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "desktop.h"
#include "fakes/tiny_http_server.h"
#include "host/page_call_bound.h"

namespace tarvex::e2e {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Facilities : ::testing::Test {
    FreshHome home;
    testing::TinyHttpServer service;
    testing::TinyHttpServer attribution;
    std::string service_url = "http://localhost:" + std::to_string(service.port());
    std::optional<Program> program;
    std::optional<Automation> automation;
    std::filesystem::path folder = home.root / "config" / "io.tarvex.desktop";

    void SetUp() override {
        auto environment = home.environment();
        environment["TARVEX_SERVICE_BASE_URL"] = service_url;
        environment["TARVEX_ATTRIBUTION_BASE_URL"] =
            "http://localhost:" + std::to_string(attribution.port());
        program.emplace(std::vector<std::string>{}, environment);
        automation.emplace(home.root / "automation.sock");
        for (const char* window : {"main", "overlay"})
            ASSERT_TRUE(automation->wait_ready(window)) << window;
    }

    // A whole request from a page: the answer's status and body, or the error.
    Json fetch(const std::string& window, const std::string& url) {
        return automation->eval(window, R"(
            try {
              const host = window.__TARVEX__;
              const rid = await host.invoke("host.http.fetch", {url: )" +
                                            Json(url).dump() + R"(});
              const head = await host.invoke("host.http.fetch_send", {rid});
              const body = await host.invoke("host.http.fetch_read_body", {rid});
              return {status: head.status, body};
            } catch (error) { return {error: String(error)}; })");
    }
};

TEST_F(Facilities, TheMainPageReadsAndWritesTheLibraryInsideTheDataFolderOnly) {
    const std::string library = R"({"version":1,"probe":"written by the page"})";
    EXPECT_EQ(automation->invoke("main", "plugin:fs|write_text_file",
                                 {{"path", "library.json"}, {"contents", library}}),
              (Json{{"value", nullptr}}));
    EXPECT_EQ(automation->invoke("main", "plugin:fs|exists", {{"path", "library.json"}}),
              (Json{{"value", true}}));
    EXPECT_EQ(automation->invoke("main", "plugin:fs|read_text_file", {{"path", "library.json"}}),
              (Json{{"value", library}}));
    EXPECT_EQ(read_file(folder / "library.json"), library);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "library.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A long text goes beside the arguments as it is, in pieces appended to the first.
    EXPECT_EQ(automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        await host.invoke("plugin:fs|write_text_file", {path: "pieces.json"}, '{"name":"caf\u00e9 ');
        await host.invoke("plugin:fs|write_text_file", {path: "pieces.json", append: true},
                          '\u{1F3AF}\u0000"}');
        return true;)JS"),
              true);
    EXPECT_EQ(read_file(folder / "pieces.json"),
              std::string("{\"name\":\"caf\xC3\xA9 \xF0\x9F\x8E\xAF\0\"}", 22));

    // Outside: the parent, the folder's namesake beside it.
    std::filesystem::create_directories(home.root / "config" / "io.tarvex.desktop2");
    std::ofstream(home.root / "config" / "secret.txt") << "secret";
    for (const std::string& path :
         {(home.root / "config" / "secret.txt").string(), std::string("../secret.txt"),
          (home.root / "config" / "io.tarvex.desktop2" / "library.json").string()}) {
        EXPECT_NE(automation->invoke("main", "plugin:fs|read_text_file", {{"path", path}})
                      .value("error", "")
                      .find("outside the application-data folder"),
                  std::string::npos)
            << path;
        EXPECT_TRUE(automation
                        ->invoke("main", "plugin:fs|write_text_file",
                                 {{"path", path}, {"contents", "overwritten"}})
                        .contains("error"))
            << path;
    }
    // A link in the folder is never followed: its read is refused; a write replaces the
    // link, not its target.
    std::filesystem::create_symlink(home.root / "config" / "secret.txt", folder / "out.txt");
    EXPECT_EQ(automation->invoke("main", "plugin:fs|read_text_file", {{"path", "out.txt"}}),
              (Json{{"error", "the file out.txt is a symbolic link"}}));
    EXPECT_EQ(automation->invoke("main", "plugin:fs|write_text_file",
                                 {{"path", "out.txt"}, {"contents", "overwritten"}}),
              (Json{{"value", nullptr}}));
    EXPECT_EQ(read_file(folder / "out.txt"), "overwritten");
    EXPECT_EQ(read_file(home.root / "config" / "secret.txt"), "secret");
    EXPECT_FALSE(
        std::filesystem::exists(home.root / "config" / "io.tarvex.desktop2" / "library.json"));

    // The overlay page gets no file access at all.
    EXPECT_EQ(
        automation->invoke("overlay", "plugin:fs|read_text_file", {{"path", "library.json"}}),
        (Json{{"error", "`plugin:fs|read_text_file` is not allowed in the window `overlay`"}}));
    EXPECT_EQ(automation->invoke("overlay", "plugin:fs|write_text_file",
                                 {{"path", "library.json"}, {"contents", "{}"}})["error"],
              "`plugin:fs|write_text_file` is not allowed in the window `overlay`");
    EXPECT_EQ(read_file(folder / "library.json"), library);
}

// A call is measured before anything else of it is read: over its window's bound it is
// refused as too large, ahead of the permission check, and nothing runs. The page
// interface refuses it before it leaves the page; the host, one posted past it.
TEST_F(Facilities, ACallOverItsWindowsBoundIsRefusedBeforeAnythingElse) {
    struct Case {
        std::string window;
        std::size_t bound;
        std::string refusal;  // within the bound
        bool every_way;       // or only through the interface, beside the arguments
    };
    // The main window's bound is large: one way shows it is where the bound is.
    const Case cases[] = {
        {"overlay", kOtherWindowCallBound,
         "`plugin:fs|write_text_file` is not allowed in the window `overlay`", true},
        {"main", kMainWindowCallBound,
         "invalid args `path` for command `plugin:fs|write_text_file`", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // The name and the arguments count too: the text fills the call to the bound, or
        // one unit past it, beside the arguments or inside them.
        const Json answers = automation->eval(c.window, R"JS(
            const name = "plugin:fs|write_text_file";
            const invoke = async (args, text) => {
              try { await window.__TARVEX__.invoke(name, args, text); return "written"; }
              catch (error) { return String(error); }
            };
            const post = async (args, text) => {
              const channel = window.webkit.messageHandlers.tarvex;
              const reply = JSON.parse(await channel.postMessage([name, JSON.stringify(args), text]));
              return reply.ok ? "written" : reply.error;
            };
            const bound = )JS" + std::to_string(c.bound) + R"JS(;
            const args = {path: 42};
            const room = bound - name.length - JSON.stringify(args).length;
            const text = "x".repeat(room);
            // {"path":42,"contents":"..."} is 14 units longer than {"path":42}.
            const inside = {path: 42, contents: "x".repeat(room - 14 + 1)};
            const answers = [await invoke(args, text), await invoke(args, text + "x")];
            if (!)JS" + std::string(c.every_way ? "true" : "false") +
                                                            R"JS() return answers;
            return [...answers, await invoke(inside), await post(args, text),
                    await post(args, text + "x")];)JS");
        ASSERT_TRUE(answers.is_array()) << answers.dump().substr(0, 200);
        const std::string too_large = page_call_too_large_message(c.window);
        const auto begins = [](const Json& answer, const std::string& text) {
            return answer.get<std::string>().starts_with(text);
        };
        EXPECT_TRUE(begins(answers[0], c.refusal)) << answers[0];
        EXPECT_EQ(answers[1], too_large);
        if (!c.every_way)
            continue;
        EXPECT_EQ(answers[2], too_large);
        EXPECT_TRUE(begins(answers[3], c.refusal)) << answers[3];
        EXPECT_EQ(answers[4], too_large);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "library.json"));
}

// The calls a page makes at once take turns through the page interface within the budget
// a window's calls under way share, and are all answered, each file written whole.
TEST_F(Facilities, CallsMadeAtOnceTakeTurnsAndAreAllAnswered) {
    const Json written = automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        return await Promise.all(["a", "b", "c", "d", "e", "f", "g", "h"].map((letter) =>
            host.invoke("plugin:fs|write_text_file", {path: "at-once-" + letter + ".txt"},
                        letter.repeat(16 * 1024 * 1024))
                .then(() => "written", (error) => String(error))));)JS");
    EXPECT_EQ(written, Json(std::vector<std::string>(8, "written")));
    for (const char letter : std::string("abcdefgh")) {
        EXPECT_EQ(
            std::filesystem::file_size(folder / ("at-once-" + std::string(1, letter) + ".txt")),
            16u * 1024 * 1024);
    }
}

// A long call goes out in pieces that the host puts together whole, characters beyond
// the Basic Multilingual Plane at their edges included; pieces posted past the page
// interface that do not follow one another are refused, and nothing of them is written.
TEST_F(Facilities, ALongCallGoesInPiecesPutTogetherInOrder) {
    const Json answers = automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        const name = "plugin:fs|write_text_file";
        // Pieces are a mebibyte of code units: an odd count puts a pair's halves at edges.
        const text = "\u{1F3AF}caf\u00e9 ".repeat(400 * 1024) + "x";
        await host.invoke(name, {path: "long.txt"}, text);
        const post = (message) => window.webkit.messageHandlers.tarvex.postMessage(message)
            .then((reply) => JSON.parse(reply))
            .then((reply) => (reply.ok ? reply.value : reply.error));
        const args = JSON.stringify({path: "pieces.txt"});
        // Counted over the arguments and the text.
        const following = [await post([name, args, "ab", 0, 2]),
                           await post([name, "", "cd", args.length + 2, 0])];
        const args2 = JSON.stringify({path: "out-of-order.txt"});
        const skipping = [await post([name, args2, "ab", 0, 4]),
                          await post([name, "", "cd", args2.length + 3, 1])];
        const read = await host.invoke("plugin:fs|read_text_file", {path: "long.txt"});
        return {long: read === text, following, skipping};)JS");
    ASSERT_TRUE(answers.is_object()) << answers.dump().substr(0, 200);
    EXPECT_EQ(answers["long"], true);
    EXPECT_EQ(answers["following"], (Json{nullptr, nullptr}));
    EXPECT_EQ(read_file(folder / "pieces.txt"), "abcd");
    EXPECT_EQ(answers["skipping"],
              (Json{nullptr, "the pieces of a call do not follow one another"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "out-of-order.txt"));
}

// What a call would unfold into is bounded before it is built: arguments of more values
// than any call needs are refused, as is a text whose UTF-8 would pass the bound though
// its characters do not (three bytes each); the file a refused write would have replaced
// stays whole.
TEST_F(Facilities, CallsThatWouldUnfoldPastTheBoundAreRefusedAndChangeNothing) {
    const std::string library = R"({"version":1,"kept":true})";
    ASSERT_EQ(automation->invoke("main", "plugin:fs|write_text_file",
                                 {{"path", "library.json"}, {"contents", library}}),
              (Json{{"value", nullptr}}));
    const Json answers = automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        const name = "plugin:fs|write_text_file";
        const invoke = (args, text) =>
            host.invoke(name, args, text).then(() => "written", (error) => String(error));
        const post = (args, text) => window.webkit.messageHandlers.tarvex
            .postMessage(text === undefined ? [name, args] : [name, args, text])
            .then((reply) => JSON.parse(reply))
            .then((reply) => (reply.ok ? "written" : reply.error));
        const values = {path: "library.json", contents: "x", many: Array(200000).fill(0)};
        const euros = "\u20ac".repeat(22 * 1024 * 1024);
        return [
          await invoke(values),
          await post('{"path":"library.json","contents":"x","many":[' + "0,".repeat(199999) + "0]}"),
          await invoke({path: "library.json"}, euros),
          await post(JSON.stringify({path: "library.json"}), euros),
        ];)JS");
    ASSERT_TRUE(answers.is_array()) << answers.dump().substr(0, 200);
    const std::string many =
        "invalid args for command `plugin:fs|write_text_file`: the JSON text holds more than " +
        std::to_string(kArgumentValueBound) + " values";
    EXPECT_EQ(answers, (Json{many, many, page_call_too_large_message("main"),
                             page_call_too_large_message("main")}));
    EXPECT_EQ(read_file(folder / "library.json"), library);
}

// A burst of calls is answered whole and in the order it was made: every one of 20,000
// appends made at once goes to the end of the file its write began.
TEST_F(Facilities, ABurstOfAppendsIsAnsweredInOrder) {
    const Json answered = automation->eval("main", R"JS(
        const host = window.__TARVEX__;
        await host.invoke("plugin:fs|write_text_file", {path: "burst.txt"}, "");
        const appends = Array.from({length: 20000}, (_, i) =>
            host.invoke("plugin:fs|write_text_file", {path: "burst.txt", append: true}, i + "\n"));
        return (await Promise.allSettled(appends)).filter((r) => r.status === "fulfilled").length;)JS");
    EXPECT_EQ(answered, 20000);
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += std::to_string(i) + "\n";
    EXPECT_EQ(read_file(folder / "burst.txt"), expected);
}

TEST_F(Facilities, TheMainPageReachesTheServiceApiOnly) {
    const Json answer = fetch("main", service_url + "/api/ping");
    EXPECT_EQ(answer["status"], 200) << answer.dump();
    EXPECT_EQ(answer["body"], "GET /api/ping HTTP/1.1");
    const std::string other_port =
        "http://localhost:" + std::to_string(service.port() == 65535 ? 1 : service.port() + 1);
    for (const std::string& url :
         {service_url + "/admin", service_url + "/api/../admin", other_port + "/api/ping"}) {
        EXPECT_EQ(fetch("main", url), (Json{{"error", "url not allowed: " + url}})) << url;
    }
    EXPECT_EQ(fetch("overlay", service_url + "/api/ping"),
              (Json{{"error", "`host.http.fetch` is not allowed in the window `overlay`"}}));
    // Only the allowed call reached the server; at start the program's update check asks
    // the same origin for its manifest, and the main window signs the device in to ask
    // for unread feedback replies.
    const std::string background[] = {"/api/v1/updater/", "/api/auth/device",
                                      "/api/feedback/unread"};
    std::vector<std::string> page_requests;
    for (const std::string& request : service.requests()) {
        if (std::none_of(std::begin(background), std::end(background),
                         [&](const std::string& path) {
                             return request.find(" " + path) != std::string::npos;
                         })) {
            page_requests.push_back(request);
        }
    }
    EXPECT_EQ(page_requests, std::vector<std::string>{"GET /api/ping HTTP/1.1"});
}

}  // namespace
}  // namespace tarvex::e2e

namespace tarvex::e2e {
namespace {

TEST_F(Facilities, TheMainTitleBarMaximisesItsWindowAndHearsOfIt) {
    EXPECT_EQ(automation->invoke("main", "host.window.is_maximized", Json::object()),
              (Json{{"value", false}}));
    automation->eval("main", R"(
        window.__resized = [];
        await window.__TARVEX__.listen("host://window-resized",
                                       (payload) => window.__resized.push(payload.maximized));
        return null;)");
    EXPECT_EQ(automation->invoke("main", "host.window.toggle_maximize", Json::object()),
              (Json{{"value", nullptr}}));
    EXPECT_TRUE(eventually([&] {
        return automation->invoke("main", "host.window.is_maximized", Json::object()) ==
               Json{{"value", true}};
    }));
    EXPECT_TRUE(eventually([&] {
        return automation->eval("main", "return window.__resized.includes(true)") == true;
    }));
    EXPECT_EQ(automation->invoke("overlay", "host.window.minimize", Json::object())["error"],
              "`host.window.minimize` is not allowed in the window `overlay`");
}

// As another user would: connects to the channel and asks it something. Whether an
// answer came (1), the connection was closed without one (0) or the socket could not be
// reached (2). A thread of its own takes the other user's identity for the while
// (Linux keeps credentials per thread below the C library), so nothing is forked.
int foreign_user_request(const std::filesystem::path& socket) {
    int outcome = -1;
    std::thread([&] {
        if (::syscall(SYS_setresgid, 65534, 65534, 0) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 0) != 0) {
            return;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            outcome = 2;
        } else {
            const char request[] = "{\"op\": \"windows\"}\n";
            outcome = 0;
            if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0) {
                pollfd entry{fd, POLLIN, 0};
                char byte;
                if (::poll(&entry, 1, 20000) != 1)
                    outcome = 4;
                else if (::recv(fd, &byte, 1, 0) > 0)
                    outcome = 1;
            }
        }
        ::close(fd);
        ::syscall(SYS_setresuid, 0, 0, 0);
        ::syscall(SYS_setresgid, 0, 0, 0);
    }).join();
    return outcome;
}

TEST_F(Facilities, KeepsItsPageDataAndTestChannelToItsUser) {
    // The pages' stored data (settings, lists, pictures) is the user's alone.
    for (const auto& stored :
         {home.root / "data" / "io.tarvex.desktop", home.root / "cache" / "io.tarvex.desktop"}) {
        struct stat info {};
        ASSERT_EQ(::stat(stored.c_str(), &info), 0) << stored;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << stored;
    }
    const auto socket = home.root / "automation.sock";
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    // Even with the file opened up, another user's connection gets no answer.
    std::filesystem::permissions(home.root, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(socket, std::filesystem::perms(0666));
    EXPECT_EQ(foreign_user_request(socket), 0);
    EXPECT_EQ(automation->request({{"op", "windows"}}).value("ok", false), true);
}

TEST_F(Facilities, StartWithTheSessionWritesAnAutostartEntryForThisProgram) {
    const auto entry = home.root / "config" / "autostart" / "io.tarvex.desktop.desktop";
    EXPECT_EQ(automation->invoke("main", "host.autostart.enable", Json::object()),
              (Json{{"value", nullptr}}));
    EXPECT_EQ(automation->invoke("main", "host.autostart.is_enabled", Json::object()),
              (Json{{"value", true}}));
    EXPECT_NE(
        read_file(entry).find("\nExec=\"" + std::filesystem::canonical(TARVEX_PROGRAM).string() +
                              "\" --minimized\n"),
        std::string::npos)
        << read_file(entry);
    EXPECT_EQ(automation->invoke("overlay", "host.autostart.disable", Json::object())["error"],
              "`host.autostart.disable` is not allowed in the window `overlay`");
    EXPECT_EQ(automation->invoke("main", "host.autostart.disable", Json::object()),
              (Json{{"value", nullptr}}));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

}  // namespace
}  // namespace tarvex::e2e
