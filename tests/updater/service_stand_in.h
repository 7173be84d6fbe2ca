#pragma once

#include <string>
#include <string_view>

#include "common/json_document.h"
#include "updater/child_process.h"

namespace tarvex::testing {

// The Node service stand-in (tests/service/server.mjs), started for one test and steered
// through its control paths.
class ServiceStandIn {
  public:
    ServiceStandIn();

    // The origin the program is pointed at: http://localhost:<port>.
    const std::string& origin() const { return origin_; }
    std::string manifest_url() const { return origin_ + "/api/v1/updater/latest.json"; }

    void publish_release(const Json& manifest);
    // Serves `bytes` at /downloads/<name>; answers the full URL.
    std::string put_file(std::string_view name, std::string_view bytes);
    // A scripted fault, as server.mjs describes: {"path", "kind", ...}.
    void fault(const Json& fault);
    // Requests kept by a "hold" fault, and letting them go (answered as usual).
    int held_count();
    void release_held();
    // A hand-off token the attribution origin can be asked to claim.
    void add_handoff(std::string_view token);
    // A reply of the support team to the device's conversation.
    void reply(std::string_view hardware_id, std::string_view body);
    // What the service holds: installations, events by installation, hand-offs, shares,
    // conversations.
    Json state();
    // The requests received, oldest first.
    Json log();
    // How many logged requests went to `path`.
    int requests_to(std::string_view path);

  private:
    Json control(const char* method, std::string_view path, std::string_view body,
                 std::string_view content_type);

    ChildProcess process_;
    std::string control_origin_;
    std::string origin_;
};

}  // namespace tarvex::testing
