#include "platform/gtk/desktop_scheme_request.hpp"

#include <array>
#include <expected>
#include <memory>

#include "platform/gtk/desktop_loop.hpp"
#include "platform/gtk/desktop_webview.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

namespace {

// The engine hands over the body stream; it goes with the owner whatever the read gives. A read
// that fails fails the whole body.
SchemeBody::Read read_body(WebKitURISchemeRequest* request, const ObjectWatch& watch) {
    SchemeBody::Bytes body;
    const auto stream = adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) {
        return body;
    }
    tell(watch, stream.get());
    std::array<std::uint8_t, 16384> chunk;  // only the part each read fills is used
    while (true) {
        GOwned<GError> error;
        const auto read =
            g_input_stream_read(stream.get(), chunk.data(), chunk.size(), nullptr, into(error));
        if (read < 0) {
            return std::unexpected(std::string("the request body could not be read: ") +
                                   (error ? error->message : "no reason given"));
        }
        if (read == 0) {
            return body;
        }
        body.insert(body.end(), chunk.begin(), chunk.begin() + read);
    }
}

// Keeps the request alive until answered; the last reference goes on the main thread, where
// WebKit objects live.
struct HeldRequest {
    explicit HeldRequest(WebKitURISchemeRequest* held) : request(retain(held)) {}
    ~HeldRequest() {
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer object) -> gboolean {
                adopt(static_cast<WebKitURISchemeRequest*>(object));
                return G_SOURCE_REMOVE;
            },
            request.release(), nullptr);
    }
    HeldRequest(const HeldRequest&) = delete;
    HeldRequest& operator=(const HeldRequest&) = delete;

    GOwned<WebKitURISchemeRequest> request;
};

void finish(WebKitURISchemeRequest* request, const SchemeResponse& answer,
            const ObjectWatch& watch = {}) {
    const auto bytes = adopt(g_bytes_new(answer.body.data(), answer.body.size()));
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto response = adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
    tell(watch, stream.get());
    tell(watch, response.get());
    webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
    if (const auto type = answer.headers.find("Content-Type")) {
        webkit_uri_scheme_response_set_content_type(response.get(), std::string(*type).c_str());
    }
    auto headers = adopt(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    for (const auto& field : answer.headers) {
        soup_message_headers_append(headers.get(), field.name.c_str(), field.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void route_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    auto* view = webkit_uri_scheme_request_get_web_view(request);
    auto* owner = view == nullptr ? nullptr : DesktopWebView::of(view);
    if (owner == nullptr) {
        finish(request, SchemeResponse{404, {}, {}});
        return;
    }
    owner->handle_scheme_request(request);
}

AcceptedRequest accept_scheme_request(WebKitURISchemeRequest* request, DesktopLoop& loop,
                                      const ObjectWatch& watch) {
    AcceptedRequest accepted;
    SchemeRequest& read = accepted.request;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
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
    // One reference for the body and the answer, released once both are done.
    auto held = std::make_shared<HeldRequest>(request);
    // Read on demand only: the getter ends the process on Blob and file bodies.
    read.body = SchemeBody([held, watch] { return read_body(held->request.get(), watch); });
    accepted.responder = SchemeResponder([held, &loop, watch](SchemeResponse answer) {
        if (loop.is_main_thread()) {
            finish(held->request.get(), answer, watch);
            return;
        }
        // Dropped with the request when the loop has ended.
        loop.post([held, watch, answer = std::move(answer)] {
            finish(held->request.get(), answer, watch);
        });
    });
    return accepted;
}

}  // namespace velto::platform::gtk
