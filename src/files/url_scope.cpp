/*
 * Parses and normalises http and https URLs with libcurl's URL API and checks them against allowed
 * scopes. parse_http_url accepts only https, or plain http to localhost, with no credentials,
 * options or zone id; it lower-cases scheme and host, fills in the default port, normalises
 * percent-escapes and removes dot segments, so equal URLs compare equal field by field.
 * parse_http_scopes turns scope entries into parsed origins with a path prefix, and
 * http_url_in_scope matches a URL against them by scheme, host, port and path prefix.
 */
#include "files/url_scope.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace tarvex {
namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

// Each part curl returns is its own allocation, copied here and released with curl_free; a part
// curl reports missing or cannot give yields nullopt.
std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, flags) != CURLUE_OK)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// ASCII only, whatever the locale.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ascii_lower);
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Decodes escaped unreserved characters and upper-cases the other escapes. nullopt for
// a "%" not followed by two hex digits, and for an escaped "/" or "\\": servers differ
// on whether those separate segments, so the path would not mean one thing.
std::optional<std::string> normalise_escapes(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        // Two characters must follow the "%": for "%4" at the end, i + 2 reaches the size.
        if (i + 2 >= path.size())
            return std::nullopt;
        const int high = hex_value(path[i + 1]);
        const int low = hex_value(path[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Example: "%7e" decodes to "~", unreserved, so "~" is written; "%3a" is ":", which stays
        // escaped as "%3A".
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '/' || decoded == '\\')
            return std::nullopt;
        if (unreserved(decoded)) {
            out += decoded;
        } else {
            out += {'%', kHex[high], kHex[low]};
        }
        i += 2;
    }
    return out;
}

// Dot-segment removal of RFC 3986, section 5.2.4.
std::string remove_dot_segments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // For "/.." the input becomes "/", for "/../x" it becomes "/x"; then the output's last
            // segment is dropped with its leading slash.
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const auto last = output.rfind('/');
            output.resize(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // Moves the first segment, with its leading slash if any, up to the next slash.
            const auto next = input.find('/', 1);
            const auto segment = input.substr(0, next);
            output += segment;
            input.remove_prefix(segment.size());
        }
    }
    // An empty result, as from "..", becomes "/".
    return output.empty() ? "/" : output;
}

bool has_forbidden_character(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters, space, DEL and backslash refuse the URL before curl sees the text,
        // rather than leaving their handling to curl.
        return byte <= 0x20 || byte == 0x7f || c == '\\';
    });
}

}  // namespace

std::string HttpUrl::text() const {
    const bool default_port =
        (scheme == "https" && port == 443) || (scheme == "http" && port == 80);
    std::string url = scheme + "://" + host;
    if (!default_port)
        url += ":" + std::to_string(port);
    url += path;
    if (!query.empty())
        url += "?" + query;
    return url;
}

std::optional<HttpUrl> parse_http_url(std::string_view url) {
    if (url.empty() || has_forbidden_character(url))
        return std::nullopt;
    UrlHandle handle(curl_url());
    if (!handle)
        return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    // A URL carrying a user name, password, login options or IPv6 zone id is refused outright.
    if (url_part(handle.get(), CURLUPART_USER) || url_part(handle.get(), CURLUPART_PASSWORD) ||
        url_part(handle.get(), CURLUPART_OPTIONS) || url_part(handle.get(), CURLUPART_ZONEID)) {
        return std::nullopt;
    }
    HttpUrl parsed;
    auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
    auto host = url_part(handle.get(), CURLUPART_HOST);
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL gives none.
    auto port = url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = url_part(handle.get(), CURLUPART_PATH);
    if (!scheme || !host || !port || !path || host->empty())
        return std::nullopt;
    parsed.scheme = lower(*scheme);
    parsed.host = lower(*host);
    // Plain http is accepted only for the host localhost.
    if (parsed.scheme != "https" && !(parsed.scheme == "http" && parsed.host == "localhost")) {
        return std::nullopt;
    }
    // The whole port text must parse into the port field, or the URL is refused.
    const auto [end, error] =
        std::from_chars(port->data(), port->data() + port->size(), parsed.port);
    if (error != std::errc() || end != port->data() + port->size())
        return std::nullopt;
    auto escaped = normalise_escapes(*path);
    if (!escaped)
        return std::nullopt;
    parsed.path = remove_dot_segments(*escaped);
    // A missing query reads as empty, and text() then writes no "?".
    parsed.query = url_part(handle.get(), CURLUPART_QUERY).value_or("");
    return parsed;
}

std::vector<ParsedHttpScope> parse_http_scopes(std::span<const HttpScope> scopes) {
    std::vector<ParsedHttpScope> parsed;
    for (const auto& scope : scopes) {
        auto origin = parse_http_url(scope.origin);
        // A scope whose origin does not parse is dropped without notice.
        if (!origin)
            continue;
        std::string prefix = origin->path;
        // Trailing slashes of the origin's path go before the prefix is added: origin path "/" and
        // prefix "/api" give "/api".
        while (prefix.ends_with('/'))
            prefix.pop_back();
        prefix += scope.path_prefix;
        parsed.push_back({*std::move(origin), std::move(prefix)});
    }
    return parsed;
}

std::optional<HttpUrl> http_url_in_scope(std::string_view url,
                                         std::span<const ParsedHttpScope> scopes) {
    const auto parsed = parse_http_url(url);
    if (!parsed)
        return std::nullopt;
    for (const auto& scope : scopes) {
        // Scheme, host and port must all match exactly, and the normalised path must begin with
        // the scope's prefix string; the first matching scope answers with the parsed URL.
        if (scope.origin.scheme == parsed->scheme && scope.origin.host == parsed->host &&
            scope.origin.port == parsed->port && parsed->path.starts_with(scope.path_prefix)) {
            return parsed;
        }
    }
    return std::nullopt;
}

}  // namespace tarvex
