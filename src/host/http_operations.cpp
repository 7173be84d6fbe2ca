/*
 * Lets a page make HTTP requests in separate steps. host.http.fetch checks the URL against the
 * parsed scopes, along with the method and headers, and stores the request under a new id.
 * host.http.fetch_send runs that request on a host task through libcurl, following redirects that
 * stay in scope, and answers with the status, final URL and headers while keeping the body.
 * host.http.fetch_read_body hands the body over once and removes the entry. host.http.fetch_cancel
 * removes an entry and flags it, so a transfer in progress aborts at its next progress callback.
 * One mutex guards the shared HttpRequests table, and each entry has its own mutex for its body.
 */
#include "host/http_operations.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>

#include "common/trimmed.h"
#include "host/http_redirect.h"

namespace tarvex {

// The requests the page has started and not yet read or cancelled.
class HttpRequests {
  public:
    // What the page asked for, checked before it is kept.
    using Request = PageRequest;

    // Shared between the table and a running send. `sent` lets only one send start per id.
    // `cancelled` is polled from the transfer's progress callback. `mutex` guards `body`, which
    // the task writes and fetch_read_body reads.
    struct Entry {
        explicit Entry(Request r) : request(std::move(r)) {}
        const Request request;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> sent{false};
        std::mutex mutex;
        std::optional<std::string> body;  // once the answer has arrived
    };

    // The new request's id; nothing when `limit` requests are open already.
    std::optional<std::uint64_t> add(Request request, std::size_t limit) {
        std::lock_guard lock(mutex_);
        // The limit counts entries still in the table: those not yet read, failed or cancelled.
        // With a limit of 2 and two answered but unread requests, a third is refused.
        if (entries_.size() >= limit)
            return std::nullopt;
        // Ids count up from 1, so an id that has been removed is not handed out again.
        const std::uint64_t id = ++last_id_;
        entries_.emplace(id, std::make_shared<Entry>(std::move(request)));
        return id;
    }

    std::shared_ptr<Entry> find(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        return found == entries_.end() ? nullptr : found->second;
    }

    // Removes the entry; the caller may still hold it.
    std::shared_ptr<Entry> take(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(id);
        if (found == entries_.end())
            return nullptr;
        auto entry = found->second;
        entries_.erase(found);
        return entry;
    }

  private:
    std::mutex mutex_;
    std::uint64_t last_id_ = 0;
    std::map<std::uint64_t, std::shared_ptr<Entry>> entries_;
};

namespace {

// Deleters that let unique_ptr free the curl handle and the header list on every return path of
// exchange.
struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// State that the body, header and progress callbacks share during one exchange: the body so far
// and its cap, the headers of the latest answer, and the entry's cancel flag.
struct Transfer {
    std::string body;
    std::size_t max_body = 0;
    bool too_large = false;
    std::vector<std::pair<std::string, std::string>> headers;
    const std::atomic<bool>* cancelled = nullptr;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Returning fewer bytes than given makes curl stop with a write error, and `too_large` lets
    // exchange report it as oversize. With max_body 1000, 900 bytes held and a 200-byte chunk,
    // 1100 > 1000 and the transfer stops. Decompression is on, so decoded bytes are counted.
    if (transfer->body.size() + bytes > transfer->max_body) {
        transfer->too_large = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new answer (after an interim one such as 100 Continue) starts over.
        transfer->headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Lines without a colon, such as the blank line that ends the head, are skipped.
        transfer->headers.emplace_back(trimmed(line.substr(0, colon)),
                                       trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

// A non-zero return aborts the transfer. curl calls this periodically even while no data flows, so
// a cancel also ends a stalled transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

// The HTTP token characters, applied to header names and to the method so that neither can carry
// spaces, colons or line breaks.
bool token_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool valid_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), token_char);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Converting to unsigned char first keeps std::tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// The request headers a browser never lets a page set (the Fetch standard's forbidden
// request-headers): they would let a page speak for the transport, such as "Host" or
// "Transfer-Encoding", or for the user, such as "Cookie".
bool forbidden_header(std::string_view name, std::string_view value) {
    static constexpr std::string_view kForbidden[] = {"Accept-Charset",
                                                      "Accept-Encoding",
                                                      "Access-Control-Request-Headers",
                                                      "Access-Control-Request-Method",
                                                      "Connection",
                                                      "Content-Length",
                                                      "Cookie",
                                                      "Cookie2",
                                                      "Date",
                                                      "DNT",
                                                      "Expect",
                                                      "Host",
                                                      "Keep-Alive",
                                                      "Origin",
                                                      "Referer",
                                                      "Set-Cookie",
                                                      "TE",
                                                      "Trailer",
                                                      "Transfer-Encoding",
                                                      "Upgrade",
                                                      "Via"};
    if (std::any_of(
            std::begin(kForbidden), std::end(kForbidden),
            [&](std::string_view forbidden) { return equal_ignoring_case(name, forbidden); }) ||
        starts_ignoring_case(name, "Proxy-") || starts_ignoring_case(name, "Sec-")) {
        return true;
    }
    // A method override naming a forbidden method.
    if (!equal_ignoring_case(name, "X-HTTP-Method") &&
        !equal_ignoring_case(name, "X-HTTP-Method-Override") &&
        !equal_ignoring_case(name, "X-Method-Override")) {
        return false;
    }
    // Walks the comma-separated methods. For "GET, trace" the first item is "GET" (end 3). From 4,
    // no comma is found, so end becomes 10, " trace" is trimmed to "trace" and it matches. `start
    // <= size` still checks an empty value or an empty last item once. Setting `end + 1` past the
    // size ends the loop.
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t end = std::min(value.find(',', start), value.size());
        const std::string_view method = trimmed(value.substr(start, end - start));
        for (std::string_view forbidden : {"CONNECT", "TRACE", "TRACK"}) {
            if (equal_ignoring_case(method, forbidden))
                return true;
        }
        start = end + 1;
    }
    return false;
}

bool valid_header_value(std::string_view text) {
    // CR, LF or NUL would end the header line early in the request curl writes.
    return text.find_first_of("\r\n", 0) == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

// The request headers as "Name: value" lines; throws for a malformed one, which could
// otherwise smuggle a second header or request.
std::vector<std::string> header_lines(const Invocation& call) {
    std::vector<std::string> lines;
    const Json* headers = arg_value(call, "headers");
    // Absent or null headers mean the page adds none.
    if (!headers || headers->is_null())
        return lines;
    if (!headers->is_array())
        throw InvalidArgument{"headers", "a list of [name, value] pairs"};
    for (const Json& pair : *headers) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            throw InvalidArgument{"headers", "a list of [name, value] pairs"};
        }
        const std::string name = pair[0].get<std::string>();
        const std::string value = pair[1].get<std::string>();
        if (!valid_token(name) || !valid_header_value(value))
            throw InvalidArgument{"headers", "valid header names and values"};
        if (forbidden_header(name, value))
            throw CommandError{"forbidden header: a page cannot set " + name};
        // An empty value needs curl's ";" form, or curl would drop the header.
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    return lines;
}

std::optional<std::string> optional_string(const Invocation& call, std::string_view key) {
    const Json* value = arg_value(call, key);
    if (!value || value->is_null())
        return std::nullopt;
    return arg_string(call, key);
}

std::uint64_t request_id(const Invocation& call) {
    const Json* value = arg_value(call, "rid");
    if (!value || !value->is_number_unsigned())
        throw InvalidArgument{"rid", "a request id"};
    return value->get<std::uint64_t>();
}

HttpRequests::Request checked_request(const Invocation& call, HttpUrl url) {
    // With no method the request is a GET, and an absent or null body means none is sent.
    HttpRequests::Request request{.url = std::move(url),
                                  .method = optional_string(call, "method").value_or("GET"),
                                  .header_lines = header_lines(call),
                                  .body = optional_string(call, "body")};
    if (!valid_token(request.method))
        throw InvalidArgument{"method", "an HTTP method"};
    return request;
}

// One answer as it arrived, before redirects are looked at.
struct Exchange {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::string> redirect_url;  // the Location, made absolute where it can be
};

std::variant<Exchange, CommandError> exchange(const PageHttpLimits& limits,
                                              const PageRequest& request,
                                              const std::atomic<bool>& cancelled) {
    const HttpUrl& url = request.url;
    const std::string& method = request.method;
    const auto& lines = request.header_lines;
    const auto& body = request.body;

    // A fresh easy handle for each hop, freed on every return.
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy)
        return CommandError{"the request could not be prepared"};
    std::unique_ptr<curl_slist, ListFree> headers;
    for (const auto& line : lines) {
        // curl_slist_append returns the list's head, or null with the old list left whole.
        // Releasing and then resetting moves ownership to that head without freeing the same list
        // twice.
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (!appended)
            return CommandError{"the request could not be prepared"};
        static_cast<void>(headers.release());
        headers.reset(appended);
    }
    Transfer transfer;
    transfer.max_body = limits.max_body;
    transfer.cancelled = &cancelled;
    const std::string text = url.text();
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, text.c_str());
    // Limits the handle to the scheme of the checked URL.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, url.scheme == "http" ? "http" : "https");
    // Redirects are followed by `perform`, each hop through the scope check.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // curl reads both timeouts as seconds. Fewer than 1 byte per second over stall_limit seconds
    // aborts the transfer.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_limit.count()));
    // The empty string asks for every encoding curl supports and decodes it, so the page always
    // gets a decoded body.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // HEAD uses NOBODY so curl does not wait for a body. POSTFIELDS alone would make curl send
    // POST, so any other method, or a GET carrying a body, is set as a custom request. A GET with
    // a body is therefore still sent as GET.
    if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || body) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (body) {
        // The size is set so the body is sent by its byte count rather than up to a NUL. The data
        // stays valid because `request` outlives the perform.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
    }

    const CURLcode code = curl_easy_perform(handle);
    // An abort by the progress callback also shows up as a failure code, so cancellation is
    // checked first. The oversize write error is checked next, before the general failure.
    if (cancelled.load())
        return CommandError{"the request was cancelled"};
    if (transfer.too_large)
        return CommandError{"the answer is too large"};
    if (code != CURLE_OK)
        return CommandError{std::string("the request failed: ") + curl_easy_strerror(code)};
    Exchange answer{.headers = std::move(transfer.headers),
                    .body = std::move(transfer.body),
                    .redirect_url = std::nullopt};
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    char* redirect_url = nullptr;
    // curl fills in the redirect URL even though it is not following it itself.
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect_url) == CURLE_OK &&
        redirect_url) {
        answer.redirect_url = redirect_url;
    } else {
        // A Location curl would not resolve (another scheme, say) is judged as it stands.
        for (const auto& [name, value] : answer.headers) {
            if (strcasecmp(name.c_str(), "Location") == 0)
                answer.redirect_url = value;
        }
    }
    return answer;
}

// Sends the request, following redirects whose target is inside the scopes, at most
// kMaxRedirects of them; the last answer's head is the result, its body kept for the page.
CommandResult perform(const PageHttpLimits& limits, std::span<const ParsedHttpScope> scopes,
                      HttpRequests::Entry& entry) {
    // A copy, so each hop can replace the request without touching the stored one.
    PageRequest request = entry.request;
    for (int redirects = 0;; ++redirects) {
        auto sent = exchange(limits, request, entry.cancelled);
        if (auto* error = std::get_if<CommandError>(&sent))
            return *error;
        Exchange& answer = std::get<Exchange>(sent);
        // A redirect status without a Location is returned as the final answer.
        if (is_redirect_status(answer.status) && answer.redirect_url) {
            // `redirects` counts the hops already followed. With kMaxRedirects at n, n hops are
            // followed and the next redirect answer fails.
            if (redirects == kMaxRedirects)
                return CommandError{"the request failed: too many redirects"};
            auto next = follow_redirect(request, answer.status, *answer.redirect_url, scopes);
            if (auto* error = std::get_if<CommandError>(&next))
                return *error;
            request = std::get<PageRequest>(std::move(next));
            continue;
        }
        Json header_list = Json::array();
        for (auto& [name, value] : answer.headers)
            header_list.push_back(Json::array({name, value}));
        {
            // fetch_read_body may check the body from another thread at the same moment. The head
            // goes back to the sender; the body waits for a separate read.
            std::lock_guard lock(entry.mutex);
            entry.body = std::move(answer.body);
        }
        return Json{{"status", answer.status},
                    {"url", request.url.text()},
                    {"headers", std::move(header_list)}};
    }
}

}  // namespace

void register_service_origins_operation(HostOperations& operations, std::string service_base_url,
                                        std::string attribution_base_url) {
    // The answer is built once and returned unchanged to every call.
    operations.add_at_once("host.http.origins", OperationGroup::http,
                           [origins = Json{{"service", std::move(service_base_url)},
                                           {"attribution", std::move(attribution_base_url)}}](
                               const Invocation&) -> CommandResult { return origins; });
}

std::vector<HttpScope> page_http_scopes(std::string_view service_base_url,
                                        std::string_view attribution_base_url) {
    // Each base URL is paired with a path: "/" for the attribution base and "/api/" for the
    // service base.
    return {HttpScope{std::string(attribution_base_url), "/"},
            HttpScope{std::string(service_base_url), "/api/"}};
}

std::shared_ptr<HttpRequests> register_http_operations(HostOperations& operations, AppHost& host,
                                                       std::vector<HttpScope> scopes,
                                                       PageHttpLimits limits) {
    // Must run before any easy handle is created.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto requests = std::make_shared<HttpRequests>();
    // The scopes are parsed once, and each operation captures its own copy.
    const std::vector<ParsedHttpScope> parsed_scopes = parse_http_scopes(scopes);
    operations.add_at_once(
        "host.http.fetch", OperationGroup::http,
        [requests, scopes = parsed_scopes](const Invocation& call) -> CommandResult {
            const std::string requested = arg_string(call, "url");
            auto url = http_url_in_scope(requested, scopes);
            if (!url)
                return CommandError{"url not allowed: " + requested};
            HttpRequests::Request request;
            try {
                request = checked_request(call, *std::move(url));
            } catch (CommandError& refused) {
                return refused;
            }
            // Counts against kMaxOpenPageRequests until the request is read, fails or is
            // cancelled.
            const auto id = requests->add(std::move(request), kMaxOpenPageRequests);
            if (!id) {
                return CommandError{"too many open requests: at most " +
                                    std::to_string(kMaxOpenPageRequests) +
                                    " may wait to be sent or read"};
            }
            return Json(*id);
        });
    operations.add(
        "host.http.fetch_send", OperationGroup::http,
        [&host, requests, limits, scopes = parsed_scopes](const Invocation& call, Respond respond) {
            std::uint64_t id = 0;
            try {
                id = request_id(call);
            } catch (const InvalidArgument& error) {
                respond(CommandError{invalid_args_message(call.command, error)});
                return;
            }
            auto entry = requests->find(id);
            // exchange(true) marks the request as sent and returns the old flag. A second send of
            // the same id is refused even while the first is still running.
            if (!entry || entry->sent.exchange(true)) {
                respond(CommandError{"no such request"});
                return;
            }
            // The task holds the entry itself, so a cancel that removes it from the table
            // mid-transfer does not free it. The answer arrives later, from the task.
            host.run_task([requests, id, entry, limits, scopes, respond = std::move(respond)] {
                CommandResult result = perform(limits, scopes, *entry);
                // A failed request has no body to read, so it leaves the table now. A successful
                // one stays until it is read or cancelled.
                if (std::holds_alternative<CommandError>(result))
                    requests->take(id);
                respond(std::move(result));
            });
        });
    operations.add_at_once("host.http.fetch_read_body", OperationGroup::http,
                           [requests](const Invocation& call) -> CommandResult {
                               const std::uint64_t id = request_id(call);
                               auto entry = requests->find(id);
                               if (!entry)
                                   return CommandError{"no such request"};
                               // Locked so the body is not read while the task is storing it.
                               std::lock_guard lock(entry->mutex);
                               if (!entry->body)
                                   return CommandError{"the answer has not arrived"};
                               // Taking the entry makes the body readable once. A second read gets
                               // "no such request".
                               requests->take(id);
                               return Json(std::move(*entry->body));
                           });
    operations.add_at_once("host.http.fetch_cancel", OperationGroup::http,
                           [requests](const Invocation& call) -> CommandResult {
                               // An unknown or already-read id still gets null. For a running
                               // transfer, the flag stops it at the next progress callback and its
                               // send answers "cancelled".
                               if (auto entry = requests->take(request_id(call)))
                                   entry->cancelled = true;
                               return Json(nullptr);
                           });
    return requests;
}

}  // namespace tarvex
