#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "files/url_scope.h"
#include "host/host_operations.h"

namespace tarvex {

struct PageHttpLimits {
    std::chrono::seconds connect_timeout{10};
    // A transfer slower than one byte a second for this long is given up.
    std::chrono::seconds stall_limit{30};
    std::size_t max_body = 16 * 1024 * 1024;
};

class HttpRequests;

// Requests a page may hold open (made, not yet sent, answered or read); the pages keep
// a few at a time.
inline constexpr std::size_t kMaxOpenPageRequests = 256;

// The page's HTTP, confined to the scopes, sent from a worker with libcurl (TLS
// verified against the system's store; a redirect is followed only to a URL inside the
// scopes, at most five times, and fails otherwise):
//   "host.http.fetch" {url, method?, headers?: [[name, value]...], body?: string}
//       -> rid: the request is checked and kept, not sent yet; a header a browser
//       forbids pages to set ("Host", "Content-Length", ...) is refused, as is a request
//       beyond kMaxOpenPageRequests open ones
//   "host.http.fetch_send" {rid} -> {status, url, headers: [[name, value]...]} of the
//       last answer, `url` where it came from
//   "host.http.fetch_read_body" {rid} -> the body as text, once
//   "host.http.fetch_cancel" {rid} -> null: a request not yet answered ends with an
//       error and is forgotten.
// A URL outside the scopes is refused before anything is sent.
// Returns the request table, which must outlive the operations.
std::shared_ptr<HttpRequests> register_http_operations(HostOperations& operations, AppHost& host,
                                                       std::vector<HttpScope> scopes,
                                                       PageHttpLimits limits = {});

// "host.http.origins" -> {service, attribution}: the two origins of the maker's service
// that the program is configured with, so the page's clients and the scopes agree.
void register_service_origins_operation(HostOperations& operations, std::string service_base_url,
                                        std::string attribution_base_url);

// The scopes of the main window: every path of the attribution origin and the paths
// below "/api/" of the service origin.
std::vector<HttpScope> page_http_scopes(std::string_view service_base_url,
                                        std::string_view attribution_base_url);

}  // namespace tarvex
