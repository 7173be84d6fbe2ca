/*
 * Turns a redirect answer into the page's next request. The Location target passes the same scope
 * check as the first URL, and the redirect status and any change of origin decide whether the
 * method, body and headers carry over. Header names are matched without regard to ASCII case,
 * taking only the text before the first colon or semicolon.
 */
#include "host/http_redirect.h"

#include <strings.h>

#include <algorithm>
#include <array>

namespace tarvex {
namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

// "Content-Type: text/plain" yields "Content-Type" and the empty-value line "Accept;" yields
// "Accept"; a line with neither separator yields the whole line.
std::string_view header_name(std::string_view line) {
    return line.substr(0, line.find_first_of(":;"));
}

void drop_headers(std::vector<std::string>& lines, std::span<const std::string_view> names) {
    std::erase_if(lines, [&](const std::string& line) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
            return same_name(header_name(line), name);
        });
    });
}

bool same_origin(const HttpUrl& a, const HttpUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace

bool is_redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::variant<PageRequest, CommandError> follow_redirect(const PageRequest& current, long status,
                                                        std::string_view location,
                                                        std::span<const ParsedHttpScope> scopes) {
    auto target = http_url_in_scope(location, scopes);
    if (!target)
        return CommandError{"redirect not allowed: " + std::string(location)};
    PageRequest next = current;
    next.url = *std::move(target);
    const bool post = current.method == "POST";
    // A 302 after POST and a 303 after PUT both become a GET without a body, while 307 and 308
    // keep method and body, and a 303 after HEAD stays HEAD.
    if (((status == 301 || status == 302) && post) ||
        (status == 303 && current.method != "GET" && current.method != "HEAD")) {
        static constexpr std::array<std::string_view, 4> kBodyHeaders = {
            "Content-Encoding", "Content-Language", "Content-Location", "Content-Type"};
        next.method = "GET";
        next.body.reset();
        drop_headers(next.header_lines, kBodyHeaders);
    }
    // Origin means scheme, host and port together, so a hop from http to https on one host still
    // drops Authorization.
    if (!same_origin(current.url, next.url)) {
        static constexpr std::array<std::string_view, 1> kCredentials = {"Authorization"};
        drop_headers(next.header_lines, kCredentials);
    }
    return next;
}

}  // namespace tarvex
