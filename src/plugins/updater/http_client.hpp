// One GET with a new HTTP client each time: the updater's own User-Agent, TLS 1.2 or later
// trusting only the given roots, HTTP/1.1, at most 10 redirects (never from https to http), no
// compressed answer asked for, and exactly the proxy the caller chose. Blocks the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/api/http_headers.hpp"
#include "support/url.hpp"

namespace velto {

inline constexpr std::string_view kUpdaterUserAgent = "velto-updater/1.0.0";

// When a request has stalled: a connection (TLS and proxy included) not made within
// `connect`, or fewer than `bytes_per_second` moved over `period` once it is. The request then
// ends with its error, whatever time-out the page gave. Any working server does far better.
struct StallBound {
    long bytes_per_second = 1024;
    std::chrono::seconds period{30};
    std::chrono::seconds connect{30};
};

struct HttpGet {
    Url address;
    platform::HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;  // the whole request, connect to last byte
    std::optional<Url> proxy;                          // none: connect directly
    std::string_view trusted_roots;                    // PEM certificates; nothing else is trusted
    std::uint64_t max_body = 0;  // bytes; a body declared or sent longer fails the request
    StallBound stall;
};

struct HttpHead {
    long status = 0;
    platform::HeaderList headers;  // of the final answer, after redirects
};

struct HttpBodySink {
    // Once, before the first chunk (or at the end for an empty body). False: the body is not
    // wanted and the transfer stops there, which is not an error.
    std::function<bool(const HttpHead&)> head;
    std::function<void(std::span<const std::uint8_t>)> chunk;
};

// The final answer's head, or the client's text: "builder error", "error sending request",
// "error following redirect", "request or response body error" or "response body larger than
// {max_body}", the last four followed by " for url (address)". A body over `max_body` is
// refused by its Content-Length before it is read, else at the first byte past the bound.
std::expected<HttpHead, std::string> http_get(const HttpGet& request, const HttpBodySink& sink);

// "{text} for url ({address})", with the address quoted as errors quote a server's input.
std::string for_url(std::string_view text, std::string_view address);

}  // namespace velto
