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

struct HttpGet {
    Url address;
    platform::HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;  // the whole request, connect to last byte
    std::optional<Url> proxy;                          // none: connect directly
    std::string_view trusted_roots;                    // PEM certificates; nothing else is trusted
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
// "error following redirect" or "request or response body error", the last three followed by
// " for url (address)".
std::expected<HttpHead, std::string> http_get(const HttpGet& request, const HttpBodySink& sink);

// "{text} for url ({address})".
std::string for_url(std::string_view text, std::string_view address);

}  // namespace velto
