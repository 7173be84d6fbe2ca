#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// An origin ("https://host[:port]") and the path prefix allowed below it: "/" for
// every path, "/api/" for the paths below "/api/".
struct HttpScope {
    std::string origin;
    std::string path_prefix;
};

// An absolute http(s) URL taken apart, its path normalised: percent-encoded unreserved
// characters decoded, other escapes in upper case, dot segments removed.
struct HttpUrl {
    std::string scheme;  // lower case
    std::string host;    // lower case
    int port = 0;        // the scheme's default port when none is given
    std::string path;    // never empty
    std::string query;   // without "?"; the fragment is dropped

    // The URL to send: exactly the one the scope was checked on.
    std::string text() const;
};

// nullopt for anything but a well-formed absolute URL without user information.
// Plain http is accepted for "localhost" only.
std::optional<HttpUrl> parse_http_url(std::string_view url);

// A scope checked once: its origin taken apart and the whole path prefix below it.
struct ParsedHttpScope {
    HttpUrl origin;
    std::string path_prefix;
};

// The scopes whose origin is a usable URL; one that is not would allow nothing.
std::vector<ParsedHttpScope> parse_http_scopes(std::span<const HttpScope> scopes);

// The normalised URL when it lies inside one of the scopes (scheme, host and port
// exact, path under the prefix), nullopt when refused.
std::optional<HttpUrl> http_url_in_scope(std::string_view url,
                                         std::span<const ParsedHttpScope> scopes);

}  // namespace tarvex
