// The main page's service clients in the real program, through its HTTP group, against
// the service stand-in: attribution with a hand-off token, a queued event that outlives
// faults and restarts, share codes and feedback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "desktop.h"
#include "updater/service_stand_in.h"

namespace tarvex::e2e {
namespace {

constexpr const char* kEvents = "/api/v1/app/events";
constexpr const char* kRegistration = "/api/v1/installations";

// Reads the whole file as raw bytes. A missing file gives an empty string, which
// attribution_state() then treats as null.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members are built in declaration order, so `folder` is derived from `home` after it exists. They
// are destroyed in reverse, so the automation link and the program end before the home folder and
// the service go away. `program` and `automation` stay empty until start().
struct ServiceEndToEnd : ::testing::Test {
    testing::ServiceStandIn service;
    FreshHome home;
    // The program keeps its attribution state and reads the hand-off token in this folder.
    std::filesystem::path folder = home.root / "config" / "io.tarvex.desktop";
    std::optional<Program> program;
    std::optional<Automation> automation;

    // Starts the program over the same folders (a restart when it ran before).
    void start() {
        // Ends any earlier run first, so its process and socket connection are gone before a new
        // process uses the same folders and socket path.
        stop();
        auto environment = home.environment();
        // Both base URLs point at one origin, so registration, events, share codes and feedback
        // all land in the single log that requests() filters.
        environment["TARVEX_SERVICE_BASE_URL"] = service.origin();
        environment["TARVEX_ATTRIBUTION_BASE_URL"] = service.origin();
        program.emplace(std::vector<std::string>{}, environment);
        automation.emplace(home.root / "automation.sock");
        ASSERT_TRUE(automation->wait_ready("main", 60s));
    }

    // Ends the program at once, as a crash or a power cut would.
    void stop() {
        // The automation client is dropped before the process, so the socket connection closes
        // before the process it talks to is killed.
        automation.reset();
        program.reset();
    }

    // Loads the main page afresh, which starts its service work again as a new run would.
    void reload_main() {
        // The reload runs from a zero-delay timeout, so this eval can return its answer before the
        // page unloads.
        automation->eval("main",
                         "window.__reloading = true; setTimeout(() => location.reload(), 0);");
        ASSERT_TRUE(automation->wait_ready("main", 60s));
    }

    // Runs script in the main page with the page's own service clients as `s`.
    Json services(const std::string& script) {
        // The import is put in front of the caller's script so `s` is in scope. Whatever the
        // script returns comes back as the Json result.
        return automation->eval("main",
                                "const s = await import('./assets/services.js');\n" + script);
    }

    Json attribution_state() {
        auto text = read_file(folder / "ads-attribution.json");
        // Parsing with exceptions off yields a discarded value on text that is not JSON, instead
        // of throwing. Callers can therefore poll with is_object() even while the file is half
        // written.
        return text.empty() ? Json(nullptr) : Json::parse(text, nullptr, false);
    }

    // The logged requests to `path`.
    std::vector<Json> requests(std::string_view path) {
        // Scans the whole log on each call, so the counts include requests made by earlier runs
        // within the same test.
        std::vector<Json> found;
        for (const Json& request : service.log()) {
            if (request["path"] == path)
                found.push_back(request);
        }
        return found;
    }
};

TEST_F(ServiceEndToEnd, TheMainWindowRegistersClaimsTheHandOffAndReportsTheFirstGameOnce) {
    // The token must be known to the service before the program starts, so that the claim can find
    // it.
    service.add_handoff("e2e-Token_1");
    std::filesystem::create_directories(folder);
    // The file holds the token followed by a line end. The test still expects the claim to match
    // the bare token registered above.
    std::ofstream(folder / "handoff.token") << "e2e-Token_1\n";
    start();

    ASSERT_TRUE(eventually([&] {
        const Json state = attribution_state();
        // value() with an empty-array default makes a missing key compare unequal instead of
        // throwing, so polling survives a state file that does not have the key yet.
        return state.is_object() &&
               state.value("completed_once", Json::array()) == Json::array({"lifecycle.install"});
    })) << attribution_state().dump();
    // The token file is removed once the hand-off has been claimed.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(folder / "handoff.token"); }));
    const std::string installation = attribution_state()["installation_id"];
    EXPECT_TRUE(attribution_state()["access_token"].is_string());
    struct stat info {};
    ASSERT_EQ(::stat((folder / "ads-attribution.json").c_str(), &info), 0);
    // The state holds an access token, so the file must be readable and writable by its owner only
    // (0600).
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const Json held = service.state();
    // The service records which installation claimed the token, and it must be the ID that the
    // program saved.
    EXPECT_EQ(held["handoffs"]["e2e-Token_1"], installation);
    const Json details = held["installations"][installation]["details"];
    EXPECT_EQ(details["platform"], "linux") << details.dump();
    EXPECT_EQ(details["metadata"], (Json{{"preexisting", false}}));
    ASSERT_EQ(held["events"][installation].size(), 1u);
    EXPECT_EQ(held["events"][installation][0]["event_type"], "app.install");
    const std::vector<Json> registrations = requests(kRegistration);
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0]["headers"]["x-client-library"], "@vornhelm/ads-native-client/0.2.0");
    // The idempotency key is "installation:" followed by the ID, so a repeated registration is
    // recognisable as the same installation.
    EXPECT_EQ(registrations[0]["headers"]["idempotency-key"], "installation:" + installation);

    // A game comes to the front twice in this run: one event for the installation.
    for (int i = 0; i < 2; ++i) {
        automation->eval("main",
                         "await window.__TARVEX__.emitTo('main', 'tarvex://in-game', 'game.exe');");
    }
    ASSERT_TRUE(eventually([&] {
        return attribution_state()["completed_once"] ==
               Json::array({"lifecycle.install", "first-game"});
    })) << attribution_state().dump();
    EXPECT_EQ(services("return await s.trackFirstGame() ?? null;"), nullptr);
    const Json events = service.state()["events"][installation];
    ASSERT_EQ(events.size(), 2u) << events.dump();
    EXPECT_EQ(events[1]["event_type"], "app.activated");
    EXPECT_EQ(requests(kEvents).size(), 2u);

    // The overlay window keeps out of it.
    EXPECT_EQ(automation->eval("overlay",
                               "const s = await import('./assets/services.js');"
                               "return await s.ensureAdsInitialized();"),
              false);
    // The overlay's ensureAdsInitialized returns false and makes no second registration.
    EXPECT_EQ(requests(kRegistration).size(), 1u);
}

TEST_F(ServiceEndToEnd, AnEventThatFailedToGoOutIsSentExactlyOnceAtTheNextStart) {
    // Each fault meets a new run of the main page: the first start, then reloads, and the
    // stall one the program is ended in while it waits for the answer.
    const Json faults[] = {
        {{"kind", "drop"}},
        {{"kind", "status"}, {"status", 500}},
        {{"kind", "status"}, {"status", 429}},
        {{"kind", "stall"}},
    };
    std::size_t attempts = 0;
    // Each fault has times = 1 on the events path, so exactly one event request per run meets it.
    for (Json fault : faults) {
        fault["path"] = kEvents;
        fault["times"] = 1;
        service.fault(fault);
        // The first fault meets the program's first start; each later fault meets a reload of the
        // main page.
        if (attempts == 0) {
            start();
        } else {
            reload_main();
        }
        ++attempts;
        // Each run sends the queued event exactly once, so the request count grows by one per
        // fault: 1, 2, 3, 4.
        ASSERT_TRUE(eventually([&] { return requests(kEvents).size() == attempts; }))
            << fault.dump();
        // A stalled request has no answer yet, so the initialized check is made only after the
        // faults that do answer or drop.
        if (fault["kind"] != "stall") {
            EXPECT_EQ(services("return await s.ensureAdsInitialized();"), false) << fault.dump();
        }
        // After every fault the one event remains queued in the state file.
        EXPECT_EQ(attribution_state()["pending_events"].size(), 1u) << fault.dump();
    }
    // Ends the program while the stalled request is still waiting.
    stop();

    start();
    ASSERT_TRUE(eventually([&] {
        const Json state = attribution_state();
        return state.is_object() && state["pending_events"].empty();
    })) << attribution_state().dump();
    EXPECT_EQ(services("return await s.ensureAdsInitialized();"), true);

    const std::vector<Json> sent = requests(kEvents);
    // Four failed attempts plus the one that succeeds after the restart gives attempts + 1 = 5
    // requests.
    ASSERT_EQ(sent.size(), attempts + 1);
    for (const Json& request : sent) {
        // Every attempt repeats the first one's idempotency key and body, so the service can count
        // them as one event.
        EXPECT_EQ(request["headers"]["idempotency-key"], sent[0]["headers"]["idempotency-key"]);
        EXPECT_EQ(request["body"], sent[0]["body"]);
    }
    // The installation survives the restarts, so it is registered only once.
    EXPECT_EQ(requests(kRegistration).size(), 1u);
    const Json recorded = service.state()["events"];
    ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
    // The recorded events hold one installation with a single event, despite the five requests.
    EXPECT_EQ(recorded.begin()->size(), 1u) << recorded.dump();
}

TEST_F(ServiceEndToEnd, ACrosshairSharedByCodeLoadsBackAndFeedbackGetsItsReply) {
    start();
    // The main window asks for unread replies as it starts, signing the device in first.
    ASSERT_TRUE(eventually([&] { return requests("/api/feedback/unread").size() == 1; }));
    EXPECT_EQ(requests("/api/auth/device").size(), 1u);

    const Json shared = services(R"(
        const crosshair = {id: "mine", name: "Shared dot", favorite: true, source: "local",
                           layers: [{id: "l1", kind: "dot", color: "#33ff66"}]};
        const {code} = await s.createShareCode(crosshair);
        const typed = code.toLowerCase().slice(0, 4) + " - " + code.toLowerCase().slice(4);
        const loaded = await s.loadShareCode(typed);
        const unknown = await s.loadShareCode("ZZZZ9999").catch((error) => error.message);
        return {code, name: loaded.name, source: loaded.source, favorite: loaded.favorite,
                kinds: loaded.layers.map((layer) => layer.kind), unknown};)");
    EXPECT_EQ(shared["name"], "Shared dot") << shared.dump();
    // A loaded crosshair comes back with source "code" and favorite false, whatever the shared one
    // had.
    EXPECT_EQ(shared["source"], "code");
    EXPECT_EQ(shared["favorite"], false);
    EXPECT_EQ(shared["kinds"], Json::array({"dot"}));
    EXPECT_EQ(shared["unknown"], "No crosshair with this code. Codes work for 24 hours.");
    // The service holds exactly the one code created above; the failed lookup adds nothing.
    EXPECT_EQ(service.state()["shares"], Json::array({shared["code"]}));

    const Json sent = services(R"(
        const thread = await s.sendFeedback("Hello from the desktop");
        return {thread, device: s.getDeviceId(), unread: await s.hasUnreadFeedback()};)");
    EXPECT_EQ(sent["thread"]["messages"].size(), 1u) << sent.dump();
    EXPECT_EQ(sent["thread"]["messages"][0]["body"], "Hello from the desktop");
    // The sender's own message does not count as unread.
    EXPECT_EQ(sent["unread"], false);

    // Adds an admin reply to the thread of the device ID that the page reported.
    service.reply(sent["device"].get<std::string>(), "Thanks, we are on it");
    EXPECT_EQ(services("return await s.hasUnreadFeedback();"), true);
    const Json thread = services("return await s.loadFeedbackThread();");
    EXPECT_EQ(thread["status"], "replied") << thread.dump();
    ASSERT_EQ(thread["messages"].size(), 2u);
    EXPECT_EQ(thread["messages"][1]["author"], "admin");
    // Loading the thread marks the reply as read, so the unread check turns false again.
    EXPECT_EQ(services("return await s.hasUnreadFeedback();"), false);
    // The device signs in only once in the whole test, so later calls reuse its sign-in.
    EXPECT_EQ(requests("/api/auth/device").size(), 1u);
}

}  // namespace
}  // namespace tarvex::e2e
