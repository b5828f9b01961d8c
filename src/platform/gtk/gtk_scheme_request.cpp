/*
 * Connects WebKit's custom-scheme requests to the shell's SchemeRequest and SchemeResponse.
 * route_scheme_request finds the GtkShellWebView that owns the request's view and hands the
 * request on, or answers 404 itself. The view reads the request with read_scheme_request and gets
 * a responder from responder_for. The responder keeps the WebKit request referenced through a
 * shared HeldRequest and finishes it with finish on the main thread: directly when it is called
 * there, otherwise by posting to the GtkLoop.
 */
#include "platform/gtk/gtk_scheme_request.hpp"

#include <memory>

#include "platform/gtk/gtk_loop.hpp"
#include "platform/gtk/gtk_webview.hpp"

namespace velto::platform::gtk {

namespace {

// Reads the whole body in 16 KiB chunks until the stream ends or a read fails, keeping what came
// before; a request without a body stream gives an empty body.
std::vector<std::uint8_t> read_body(GInputStream* stream) {
    std::vector<std::uint8_t> body;
    if (stream == nullptr) {
        return body;
    }
    std::array<std::uint8_t, 16384> chunk{};
    while (true) {
        const auto read = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
        if (read <= 0) {
            break;
        }
        body.insert(body.end(), chunk.begin(), chunk.begin() + read);
    }
    return body;
}

// Keeps the request alive until answered; the last reference goes on the main thread, where
// WebKit objects live.
struct HeldRequest {
    // Takes its own reference so the request outlives the WebKit call that handed it over, for as
    // long as any responder copy holds this.
    explicit HeldRequest(WebKitURISchemeRequest* held) : request(held) { g_object_ref(request); }
    // The last responder copy may go on any thread, so the unreference is queued as an idle source
    // on the default main context rather than run here.
    ~HeldRequest() {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer object) -> gboolean {
                g_object_unref(object);
                return G_SOURCE_REMOVE;
            },
            request, nullptr);
    }
    HeldRequest(const HeldRequest&) = delete;
    HeldRequest& operator=(const HeldRequest&) = delete;

    WebKitURISchemeRequest* request;
};

// Builds the response from a copy of the body, sends the status with WebKit's default reason
// phrase, and passes every header field; only after finish_with_response does it drop the
// references it created.
void finish(WebKitURISchemeRequest* request, const SchemeResponse& answer) {
    auto* bytes = g_bytes_new(answer.body.data(), answer.body.size());
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
    // Content-Type is also set as the response's content type, because WebKit takes the MIME type
    // from there.
    if (const auto type = answer.headers.find("Content-Type")) {
        webkit_uri_scheme_response_set_content_type(response, std::string(*type).c_str());
    }
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& field : answer.headers) {
        soup_message_headers_append(headers, field.name.c_str(), field.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

// A request without a web view, or from a view that is not one of ours (or whose wrapper is gone),
// is answered 404 at once.
void route_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    auto* view = webkit_uri_scheme_request_get_web_view(request);
    auto* owner = view == nullptr ? nullptr : GtkShellWebView::of(view);
    if (owner == nullptr) {
        finish(request, SchemeResponse{404, {}, {}});
        return;
    }
    owner->handle_scheme_request(request);
}

SchemeRequest read_scheme_request(WebKitURISchemeRequest* request) {
    SchemeRequest read;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A request that reports no method is treated as GET.
    read.method = method == nullptr ? "GET" : method;
    read.uri = webkit_uri_scheme_request_get_uri(request);
    if (auto* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer list) {
                static_cast<HeaderList*>(list)->append(name, value);
            },
            &read.headers);
    }
    read.body = read_body(webkit_uri_scheme_request_get_http_body(request));
    return read;
}

SchemeResponder responder_for(WebKitURISchemeRequest* request, GtkLoop& loop) {
    // Every copy of the returned responder shares this one hold, so the request stays alive until
    // the last copy is gone, whether or not it was answered.
    auto held = std::make_shared<HeldRequest>(request);
    return SchemeResponder([held, &loop](SchemeResponse answer) {
        if (loop.is_main_thread()) {
            finish(held->request, answer);
            return;
        }
        // Dropped with the request when the loop has ended.
        loop.post([held, answer = std::move(answer)] { finish(held->request, answer); });
    });
}

}  // namespace velto::platform::gtk
