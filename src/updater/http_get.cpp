/*
 * Makes HTTP GET requests with libcurl and streams the body to a caller's sink under size, stall,
 * speed and deadline limits. refuse_address gates every request: only https, or plain http to
 * localhost, may start, and redirects may only go to https. A Download record is shared by the two
 * libcurl callbacks, receive for body bytes and watch_progress for timing. It records why either
 * one ended the transfer, so http_get_streamed can report that reason instead of libcurl's bare
 * abort error. http_get collects the streamed body into one string.
 */
#include "updater/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace tarvex {
namespace {

// The overloads let one deleter type free every kind of libcurl object held through CurlPtr.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(char* text) const { curl_free(text); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// curl_global_init must not run concurrently, so call_once runs it a single time. A failure is
// remembered, and every later call returns false without retrying.
bool curl_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// ASCII only and independent of the locale: "LocalHost" becomes "localhost", and bytes above 127
// stay as they are.
std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// libcurl allocates the part, and owned frees it after the copy. The result is nullopt when the
// URL lacks that part, such as a URL with no host.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK)
        return std::nullopt;
    CurlPtr<char> owned(raw);
    return std::string(raw);
}

// The sink and limits are held by reference, so both must outlive curl_easy_perform; in
// http_get_streamed they are its own arguments.
struct Download {
    Download(const HttpBodySink& given_sink, std::size_t given_max_body,
             const HttpLimits& given_limits)
        : sink(given_sink), max_body(given_max_body), limits(given_limits) {}

    const HttpBodySink& sink;
    std::size_t max_body;
    const HttpLimits& limits;

    using Clock = std::chrono::steady_clock;
    Clock::time_point started = Clock::now();
    Clock::time_point last_arrival = started;
    Clock::time_point window_started = started;
    std::size_t body_bytes = 0;
    // The total that libcurl reported at the previous progress call; a change means bytes arrived.
    curl_off_t received = 0;
    // The total at the start of the current speed window.
    curl_off_t received_at_window = 0;

    // Why the request was ended from here, if it was.
    std::optional<std::string> stopped;
    // Kept for the stall, speed and deadline stops; only receive's size check sets
    // answer_too_large.
    UpdaterFailure stopped_as = UpdaterFailure::unreachable;
    // Kept apart from stopped, so the caller reports "could not be kept" rather than a transfer
    // failure.
    bool sink_refused = false;
};

// Called at least once a second while the request runs: ends it once nothing has
// arrived for the stall limit, once a whole speed window brought too few bytes, or at
// the deadline.
int watch_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& download = *static_cast<Download*>(user);
    const HttpLimits& limits = download.limits;
    const auto now = Download::Clock::now();
    // The stall check runs only when no bytes came since the last call. With a 30 s stall limit, a
    // total unchanged for 30 s since last_arrival stops the request.
    if (received != download.received) {
        download.received = received;
        download.last_arrival = now;
    } else if (now - download.last_arrival >= limits.stall_limit) {
        download.stopped =
            "nothing arrived for " + std::to_string(limits.stall_limit.count()) + " s";
        // A nonzero return makes libcurl abort the transfer.
        return 1;
    }
    if (now - download.started >= limits.deadline) {
        download.stopped =
            "it did not end within " + std::to_string(limits.deadline.count()) + " s";
        return 1;
    }
    // For example, with minimum_speed 1000 and a 10 s window, fewer than 10000 bytes since
    // window_started stops the request. Otherwise a new window starts now.
    if (now - download.window_started >= limits.speed_window) {
        const auto window_bytes = static_cast<std::size_t>(received - download.received_at_window);
        if (window_bytes < limits.minimum_speed * limits.speed_window.count()) {
            download.stopped = "it was slower than " + std::to_string(limits.minimum_speed) +
                               " bytes a second for " +
                               std::to_string(limits.speed_window.count()) + " s";
            return 1;
        }
        download.window_started = now;
        download.received_at_window = received;
    }
    return 0;
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const std::size_t bytes = size * count;
    // The check comes before the sink, so the sink never gets bytes past max_body. For example,
    // with max_body 100 and 90 bytes held, 20 more bytes are refused whole.
    if (download.body_bytes + bytes > download.max_body) {
        download.stopped =
            "the answer is larger than " + std::to_string(download.max_body) + " bytes";
        download.stopped_as = UpdaterFailure::answer_too_large;
        // Any count other than bytes makes libcurl end the transfer with a write error.
        return 0;  // aborts the transfer
    }
    download.body_bytes += bytes;
    if (!download.sink(std::string_view(data, bytes))) {
        download.sink_refused = true;
        return 0;
    }
    return bytes;
}

}  // namespace

// Gives the lowercased host. If the URL does not parse, it gives the input unchanged. If the URL
// parses but has no host, it gives the whole input lowercased.
std::string url_host(std::string_view url) {
    const std::string text(url);
    CurlPtr<CURLU> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return text;
    return lower(url_part(parsed.get(), CURLUPART_HOST).value_or(text));
}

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

Outcome<long> http_get_streamed(std::string_view url, std::string_view accept,
                                const HttpLimits& limits, std::size_t max_body,
                                const HttpBodySink& sink) {
    // The address check comes before libcurl starts, so a refused URL never reaches the library.
    if (auto refused = refuse_address(url))
        return *refused;
    if (!curl_ready())
        return UpdaterError{"the HTTP library could not start"};
    CurlPtr<CURL> handle(curl_easy_init());
    if (!handle)
        return UpdaterError{"the HTTP library could not start"};

    const std::string address(url);
    const std::string accept_header = "Accept: " + std::string(accept);
    // The header list must live until curl_easy_perform returns, which handles ensures by holding
    // it to the end of the function.
    CurlPtr<curl_slist> headers(curl_slist_append(nullptr, accept_header.c_str()));
    // It starts empty, so a failure that leaves no text falls back to curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = {};
    Download download(sink, max_body, limits);

    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // The first request may use http or https (refuse_address narrows this further). Redirects may
    // use only https, for at most 10 hops.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which matters when this runs off the main
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
    // The progress callback is called only while NOPROGRESS is off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watch_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &download);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &download);

    const CURLcode result = curl_easy_perform(h);
    // Both callbacks' stops also make curl_easy_perform fail. Checking their flags before result
    // keeps their own reason from being hidden by libcurl's generic error.
    if (download.sink_refused)
        return UpdaterError{"the answer from " + address + " could not be kept"};
    if (download.stopped) {
        return UpdaterError{"the request to " + address + " failed: " + *download.stopped,
                            download.stopped_as};
    }
    if (result != CURLE_OK) {
        const std::string detail = error[0] ? error : curl_easy_strerror(result);
        return UpdaterError{"the request to " + address + " failed: " + detail,
                            UpdaterFailure::unreachable};
    }
    // The status is whatever the server answered, 404 or 500 included; it is not treated as an
    // error here.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

Outcome<HttpResponse> http_get(std::string_view url, std::string_view accept,
                               const HttpLimits& limits, std::size_t max_body) {
    HttpResponse response;
    // This sink accepts every piece, so max_body is the only bound on response.body.
    auto status = http_get_streamed(url, accept, limits, max_body, [&](std::string_view piece) {
        response.body.append(piece);
        return true;
    });
    if (auto* error = failure_of(status))
        return *error;
    response.status = std::get<long>(status);
    return response;
}

}  // namespace tarvex
