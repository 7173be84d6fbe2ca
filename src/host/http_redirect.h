#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command.h"
#include "files/url_scope.h"

namespace tarvex {

// A page's HTTP request as it goes out: the URL its scope was checked on, the method,
// the header lines ("Name: value", or "Name;" for an empty value) and the body.
struct PageRequest {
    HttpUrl url;
    std::string method;
    std::vector<std::string> header_lines;
    std::optional<std::string> body;
};

// Redirects followed for one request before it fails.
inline constexpr int kMaxRedirects = 5;

// 301, 302, 303, 307 and 308: the answers that send a request elsewhere. Others reach
// the page as they are.
bool is_redirect_status(long status);

// The request that a redirect answer with `status` to the absolute URL `location` leads
// to, or the error that ends the request. The target passes the same scope check as
// the page's own URL. As browsers do, 303 (and 301 or 302 after a POST) turns the
// request into a GET without its body, and a hop to another origin leaves the
// Authorization header behind.
std::variant<PageRequest, CommandError> follow_redirect(const PageRequest& current, long status,
                                                        std::string_view location,
                                                        std::span<const ParsedHttpScope> scopes);

}  // namespace tarvex
