#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "updater/outcome.h"

namespace tarvex {

// How long a request may take to connect, how long it may go without receiving a
// byte, how slow it may be and how long it may last in all before it fails; so neither
// a silent nor a dripping server can hold the checker, a command or the install lock.
struct HttpLimits {
    std::chrono::seconds connect_timeout{30};
    std::chrono::seconds stall_limit{60};
    // Fewer than `minimum_speed` bytes a second on average over a whole `speed_window`.
    std::size_t minimum_speed = 1024;
    std::chrono::seconds speed_window{60};
    std::chrono::seconds deadline{std::chrono::hours(1)};
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// The host name of an address, lower-cased; the address itself when it has none.
std::string url_host(std::string_view url);

// Why the program will not fetch this address, if it won't: only https, or plain http
// to the host "localhost" (the service stand-in in tests).
std::optional<UpdaterError> refuse_address(std::string_view url);

// Takes the body piece by piece as it arrives; false ends the request (the sink keeps
// its own reason).
using HttpBodySink = std::function<bool(std::string_view piece)>;

// One GET with the given Accept header, the body handed to `sink`: the final status.
// TLS is verified against the system's trust store; redirects are followed to https
// addresses only. Any final status is an answer; only a request that cannot be made or
// completed fails, as does one outside the limits or with a body larger than
// `max_body` bytes.
Outcome<long> http_get_streamed(std::string_view url, std::string_view accept,
                                const HttpLimits& limits, std::size_t max_body,
                                const HttpBodySink& sink);

// The same, with the body kept in memory.
Outcome<HttpResponse> http_get(std::string_view url, std::string_view accept,
                               const HttpLimits& limits, std::size_t max_body);

}  // namespace tarvex
