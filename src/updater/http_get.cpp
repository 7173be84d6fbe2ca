#include "updater/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace tarvex {
namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

bool curl_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK)
        return std::nullopt;
    CurlPtr<char> owned(raw);
    return std::string(raw);
}

struct Download {
    std::string body;
    std::size_t max_body;
    bool too_large = false;

    std::chrono::steady_clock::duration stall_limit;
    std::chrono::steady_clock::time_point last_arrival = std::chrono::steady_clock::now();
    curl_off_t received = 0;
    bool stalled = false;
};

// Called at least once a second while the request runs: ends it once nothing has
// arrived for the stall limit, from the start of the request or since the last byte.
int watch_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& download = *static_cast<Download*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != download.received) {
        download.received = received;
        download.last_arrival = now;
    } else if (now - download.last_arrival >= download.stall_limit) {
        download.stalled = true;
        return 1;
    }
    return 0;
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    if (download.body.size() + bytes > download.max_body) {
        download.too_large = true;
        return 0;  // aborts the transfer
    }
    download.body.append(data, bytes);
    return bytes;
}

}  // namespace

std::optional<UpdaterError> refuse_address(std::string_view url) {
    const std::string text(url);
    CurlPtr<CURLU> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return UpdaterError{"the address " + text + " is not a valid URL"};
    }
    const std::string scheme = lower(url_part(parsed.get(), CURLUPART_SCHEME).value_or(""));
    const std::string host = lower(url_part(parsed.get(), CURLUPART_HOST).value_or(""));
    if (scheme == "https" || (scheme == "http" && host == "localhost"))
        return std::nullopt;
    return UpdaterError{"the address " + text + " does not use https"};
}

Outcome<HttpResponse> http_get(std::string_view url, std::string_view accept,
                               const HttpLimits& limits, std::size_t max_body) {
    if (auto refused = refuse_address(url))
        return *refused;
    if (!curl_ready())
        return UpdaterError{"the HTTP library could not start"};
    CurlPtr<CURL> handle(curl_easy_init());
    if (!handle)
        return UpdaterError{"the HTTP library could not start"};

    const std::string address(url);
    const std::string accept_header = "Accept: " + std::string(accept);
    CurlPtr<curl_slist> headers(curl_slist_append(nullptr, accept_header.c_str()));
    char error[CURL_ERROR_SIZE] = {};
    Download download{.body = {}, .max_body = max_body, .stall_limit = limits.stall_limit};

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watch_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &download);

    const CURLcode result = curl_easy_perform(h);
    if (download.too_large) {
        return UpdaterError{"the answer from " + address + " is larger than " +
                            std::to_string(max_body) + " bytes"};
    }
    if (download.stalled) {
        return UpdaterError{"the request to " + address + " failed: nothing arrived for " +
                            std::to_string(limits.stall_limit.count()) + " s"};
    }
    if (result != CURLE_OK) {
        const std::string detail = error[0] ? error : curl_easy_strerror(result);
        return UpdaterError{"the request to " + address + " failed: " + detail};
    }
    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(download.body);
    return response;
}

}  // namespace tarvex
