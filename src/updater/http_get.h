#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "updater/outcome.h"

namespace tarvex {

// How long a request may take to connect, and how long it may go without receiving a
// byte, before it fails; so a silent server cannot hold the checker or a command.
struct HttpLimits {
    std::chrono::seconds connect_timeout{30};
    std::chrono::seconds stall_limit{60};
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Why the program will not fetch this address, if it won't: only https, or plain http
// to the host "localhost" (the service stand-in in tests).
std::optional<UpdaterError> refuse_address(std::string_view url);

// One GET with the given Accept header. TLS is verified against the system's trust
// store; redirects are followed to https addresses only. Any final status is an
// answer; only a request that cannot be made or completed fails, as does a body
// larger than `max_body` bytes.
Outcome<HttpResponse> http_get(std::string_view url, std::string_view accept,
                               const HttpLimits& limits, std::size_t max_body);

}  // namespace tarvex
