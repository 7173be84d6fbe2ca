#include "updater/service_stand_in.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace tarvex::testing {
namespace {

// libcurl write callback: appends each chunk to the std::string given as CURLOPT_WRITEDATA.
// Returning size * count tells libcurl every byte was taken; any other value would abort the
// transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// No first line means the child closed its output or ended before announcing a port, so the object
// cannot be built.
std::string first_line(ChildProcess& process) {
    auto line = process.read_line();
    if (!line)
        throw std::runtime_error("the service stand-in did not print its port");
    return *line;
}

}  // namespace

ServiceStandIn::ServiceStandIn()
    : process_({TARVEX_NODE, TARVEX_SERVICE_STANDIN, "--exit-with-stdin"}) {
    // Blocks until the child prints the port; nothing can be controlled before that.
    const std::string port = first_line(process_);
    control_origin_ = "http://127.0.0.1:" + port;
    origin_ = "http://localhost:" + port;
}

Json ServiceStandIn::control(const char* method, std::string_view path, std::string_view body,
                             std::string_view content_type) {
    // The unique_ptr deleters free the handle and the header list even when this method throws.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    const std::string url = control_origin_ + "/__standin" + std::string(path);
    const std::string header = "Content-Type: " + std::string(content_type);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, header.c_str()), curl_slist_free_all);
    std::string answer;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
    // "*" keeps any proxy configured in the environment out of these loopback requests.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // With an empty body no POSTFIELDS are set and the method is sent without a body. Otherwise
    // the explicit size lets binary bytes, NULs included, through. libcurl does not copy
    // POSTFIELDS, so the caller's view must outlive curl_easy_perform, which it does here.
    if (!body.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    long status = 0;
    // Short-circuit order: a failed transfer skips reading the status. Whatever body arrived goes
    // into the exception text.
    if (curl_easy_perform(curl.get()) != CURLE_OK ||
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200) {
        throw std::runtime_error("stand-in control " + url + " failed: " + answer);
    }
    return Json::parse(answer);
}

void ServiceStandIn::publish_release(const Json& manifest) {
    control("PUT", "/release", manifest.dump(), "application/json");
}

std::string ServiceStandIn::put_file(std::string_view name, std::string_view bytes) {
    const Json answer =
        control("PUT", "/files/" + std::string(name), bytes, "application/octet-stream");
    // The server answers with a path only; prefixing the localhost origin gives the URL the
    // program downloads from.
    return origin_ + answer["url"].get<std::string>();
}

void ServiceStandIn::fault(const Json& fault) {
    control("POST", "/faults", fault.dump(), "application/json");
}

int ServiceStandIn::held_count() {
    // The empty body means a GET with no payload; the server answers with a JSON object whose
    // "count" is read.
    return control("GET", "/held", {}, "application/json")["count"].get<int>();
}

void ServiceStandIn::release_held() {
    control("POST", "/held/release", {}, "application/json");
}

void ServiceStandIn::add_handoff(std::string_view token) {
    control("POST", "/handoffs", Json{{"token", token}}.dump(), "application/json");
}

void ServiceStandIn::reply(std::string_view hardware_id, std::string_view body) {
    control("POST", "/feedback/reply", Json{{"hardware_id", hardware_id}, {"body", body}}.dump(),
            "application/json");
}

Json ServiceStandIn::state() {
    return control("GET", "/state", {}, "application/json");
}

Json ServiceStandIn::log() {
    return control("GET", "/log", {}, "application/json")["requests"];
}

int ServiceStandIn::requests_to(std::string_view path) {
    // Counts only logged requests whose path equals `path` exactly.
    int count = 0;
    for (const auto& request : log())
        count += request["path"] == path ? 1 : 0;
    return count;
}

}  // namespace tarvex::testing
