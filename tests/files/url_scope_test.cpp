/*
 * Checks that a URL is let through only when its scheme, host and port match one scope exactly and
 * its normalised path lies under that scope's path prefix, and that the text sent is the
 * normalised form. checked() parses the scopes once with parse_http_scopes and returns either the
 * normalised text of an accepted URL or "refused", so each case compares a single string. Further
 * tests check parse_http_url on its own and show that a scope with an unusable origin admits
 * nothing.
 */
#include "files/url_scope.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex {
namespace {

std::string checked(std::string_view url) {
    // Static, so the three scopes are parsed once and shared by every case. The plain http origin
    // is the localhost one, which parse_http_url accepts without TLS.
    static const auto scopes = parse_http_scopes(std::vector<HttpScope>{
        {"https://attribution.example", "/"},
        {"https://service.example", "/api/"},
        {"http://localhost:8123", "/api/"},
    });
    const auto allowed = http_url_in_scope(url, scopes);
    // Turning a refusal into the string "refused" lets accepted and refused URLs sit in the same
    // column of the table below.
    return allowed ? allowed->text() : "refused";
}

TEST(HttpUrlInScope, ChecksOriginExactlyAndThePathAfterNormalising) {
    struct Case {
        std::string_view url;
        std::string_view sent;
    };
    // The cases read in groups. Default ports and letter case are dropped from the origin, and the
    // fragment is cut. The "/api/" prefix matches only whole segments, so "/api" and "/apix/y" are
    // refused. Dot segments, and encoded dots, slashes or backslashes that would climb out of the
    // prefix, are refused, while "x/../api" resolves into it. Unreserved escapes are decoded
    // (%7e%41 becomes ~A) and other escapes are upper-cased. Finally come malformed escapes and
    // origins that differ by port, scheme, a trailing dot, user info or host.
    const Case cases[] = {
        {"https://attribution.example/v1/installations",
         "https://attribution.example/v1/installations"},
        {"https://attribution.example", "https://attribution.example/"},
        {"https://ATTRIBUTION.example:443/x?a=1&b=%2F#frag",
         "https://attribution.example/x?a=1&b=%2F"},
        {"HTTPS://service.example/api/v1/share", "https://service.example/api/v1/share"},
        {"https://service.example/api/", "https://service.example/api/"},
        {"https://service.example/api", "refused"},
        {"https://service.example/apix/y", "refused"},
        {"https://service.example/", "refused"},
        {"https://service.example/other", "refused"},
        {"https://service.example/api/../admin", "refused"},
        {"https://service.example/api/%2e%2e/admin", "refused"},
        {"https://service.example/api/%2E%2E%2Fadmin", "refused"},
        {"https://service.example/api/a%5Cb", "refused"},
        {"https://service.example/api/a%20b%c3%A9", "https://service.example/api/a%20b%C3%A9"},
        {"https://service.example/%61pi/v1", "https://service.example/api/v1"},
        {"https://service.example/x/../api/v1", "https://service.example/api/v1"},
        {"https://service.example/api/./v1/%7e%41", "https://service.example/api/v1/~A"},
        {"https://service.example/api/%zz", "refused"},
        {"https://service.example/api/%4", "refused"},
        {"https://service.example:444/api/x", "refused"},
        {"http://service.example/api/x", "refused"},
        {"https://service.example.evil/api/x", "refused"},
        {"https://evil.example/api/x", "refused"},
        {"https://service.example./api/x", "refused"},
        {"https://user@service.example/api/x", "refused"},
        {"https://user:pw@attribution.example/", "refused"},
        {"https://attribution.example\\@evil.example/", "refused"},
        {"https://attribution.example/a b", "refused"},
        {"https://attribution.example/a\tb", "refused"},
        {"//attribution.example/x", "refused"},
        {"/api/x", "refused"},
        {"", "refused"},
        {"ftp://attribution.example/", "refused"},
        {"http://localhost:8123/api/ping", "http://localhost:8123/api/ping"},
        {"http://LOCALHOST:8123/api/ping", "http://localhost:8123/api/ping"},
        {"http://localhost:8124/api/ping", "refused"},
        {"http://localhost:8123/ping", "refused"},
        {"http://127.0.0.1:8123/api/ping", "refused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checked(c.url), c.sent) << c.url;
    }
}

// A host that merely begins with "localhost" gets no plain http. The last URL keeps its
// non-default port in the text but loses "b/.." from its path.
TEST(ParseHttpUrl, PlainHttpOnlyForLocalhost) {
    EXPECT_TRUE(parse_http_url("http://localhost/"));
    EXPECT_FALSE(parse_http_url("http://example.com/"));
    EXPECT_FALSE(parse_http_url("http://localhost.example.com/"));
    const auto url = parse_http_url("https://example.com:8443/a/b/../c?q");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/c");
    EXPECT_EQ(url->query, "q");
    EXPECT_EQ(url->text(), "https://example.com:8443/a/c?q");
}

// One scope uses plain http for a host other than localhost and the other has an empty origin, so
// not even a URL on the first scope's own origin is admitted.
TEST(HttpUrlInScope, AScopeWithAnUnusableOriginAllowsNothing) {
    const std::vector<HttpScope> scopes = {{"http://plain.example", "/"}, {"", "/"}};
    EXPECT_FALSE(http_url_in_scope("http://plain.example/x", parse_http_scopes(scopes)));
}

}  // namespace
}  // namespace tarvex
