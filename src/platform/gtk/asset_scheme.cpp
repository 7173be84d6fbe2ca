#include "platform/gtk/asset_scheme.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "assets/embedded_assets.h"
#include "platform/gtk/gobject_ptr.h"

namespace tarvex::gtk {
namespace {

constexpr char kNotFound[] = "not found";

void respond(WebKitURISchemeRequest* request, GBytes* bytes, const char* mime, int status) {
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), mime);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", mime);
    // Takes the headers over.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<Asset> asset;
    if (uri && path && std::string_view(uri).starts_with("tarvex://localhost/")) {
        asset = load_asset(path);
    }
    if (!asset) {
        // The text is static, so no free function is needed; sizeof - 1 leaves the terminating NUL
        // out of the body.
        GBytes* bytes = g_bytes_new_static(kNotFound, sizeof kNotFound - 1);
        respond(request, bytes, "text/plain", 404);
        // Drops only serve's own reference; the input stream made in respond holds its own
        // reference to the bytes.
        g_bytes_unref(bytes);
        return;
    }
    // The asset's bytes move into a heap vector that the GBytes owns. The lambda deletes it when
    // the last reference to the bytes goes, which can be after serve returns, while WebKit still
    // reads the stream.
    auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(asset->bytes));
    // Copied into a std::string so that a NUL-terminated pointer can be passed to respond.
    const std::string mime(asset->mime_type);
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) {
            std::unique_ptr<std::vector<std::uint8_t>>(
                static_cast<std::vector<std::uint8_t>*>(data));
        },
        owned.get());
    // Ownership passes to the GBytes only once it has been built; releasing sooner would leak the
    // vector if construction threw, and keeping it would free the vector twice.
    owned.release();
    respond(request, bytes, mime.c_str(), 200);
    g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "tarvex", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "tarvex");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "tarvex");
}

}  // namespace tarvex::gtk
