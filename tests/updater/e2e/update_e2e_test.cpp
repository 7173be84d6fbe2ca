// The real program against the service stand-in, on a private desktop.
#include <gtest/gtest.h>

#include "desktop.h"
#include "updater/service_stand_in.h"
#include "updater/update_manifest.h"

namespace tarvex::e2e {
namespace {

TEST(UpdateEndToEnd, AnUpdateFoundAtStartReachesEveryWindowAndTheCommands) {
    testing::ServiceStandIn service;
    const std::string package = service.put_file("tarvex-0.2.0", "#!/bin/sh\n");
    service.publish_release(
        {{"version", "0.2.0"},
         {"platforms", {{std::string(update_target()), {{"url", package}, {"signature", ""}}}}}});
    // The checker's first request waits until both pages listen.
    service.fault({{"path", "/api/v1/updater/latest.json"}, {"kind", "hold"}, {"times", 1}});

    FreshHome home;
    auto environment = home.environment();
    environment["TARVEX_SERVICE_BASE_URL"] = service.origin();
    Program program({}, environment);
    Automation automation(home.root / "automation.sock");

    const std::vector<std::string> windows = {"main", "overlay"};
    for (const auto& window : windows) {
        ASSERT_TRUE(automation.wait_ready(window)) << window;
        automation.eval(window,
                        "window.updates = []; await window.__TARVEX__.listen("
                        "'update://available', (version) => window.updates.push(version));");
    }
    ASSERT_TRUE(eventually([&] { return service.held_count() == 1; }));
    service.release_held();

    for (const auto& window : windows) {
        EXPECT_TRUE(eventually([&] {
            return automation.eval(window, "return window.updates") == Json::array({"0.2.0"});
        })) << window;
    }
    EXPECT_EQ(service.requests_to("/api/v1/updater/latest.json"), 1);

    // The pages reach both commands; a package that the release key did not sign is
    // refused and the program keeps running.
    const auto invoke = [&](const char* command) {
        return automation.invoke("main", command, Json::object());
    };
    EXPECT_EQ(invoke("check_update"), (Json{{"value", "0.2.0"}}));
    const std::string refused = invoke("install_update").value("error", "");
    EXPECT_NE(refused.find("installing update: the update has no signature"), std::string::npos)
        << refused;
    EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace tarvex::e2e
