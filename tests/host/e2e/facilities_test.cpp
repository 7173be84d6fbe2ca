// The main window's file access and HTTP from the real program's pages: allowed inside
// their scopes from the main page, refused outside them and from the overlay page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "desktop.h"
#include "fakes/tiny_http_server.h"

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

    // Outside: the parent, the folder's namesake beside it, a link pointing out.
    std::filesystem::create_directories(home.root / "config" / "io.tarvex.desktop2");
    std::ofstream(home.root / "config" / "secret.txt") << "secret";
    std::filesystem::create_symlink(home.root / "config" / "secret.txt", folder / "out.txt");
    for (const std::string& path :
         {(home.root / "config" / "secret.txt").string(), std::string("../secret.txt"),
          (home.root / "config" / "io.tarvex.desktop2" / "library.json").string(),
          std::string("out.txt")}) {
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
