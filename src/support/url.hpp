// The subset of the WHATWG URL standard the client needs: absolute URLs with special
// ("http", "https", "ws", "wss", "ftp", "file") and non-special schemes ("velto", "ipc").
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

struct Url {
    std::string scheme;    // lower case, without ':'
    std::string username;  // percent-encoded, as serialised
    std::string password;
    std::optional<std::string> host;      // serialised host: lower case for special schemes
    std::optional<std::uint16_t> port;    // absent when it is the scheme's default
    std::string path;                     // serialised path, "/" for special schemes at least
    std::optional<std::string> query;     // without '?'
    std::optional<std::string> fragment;  // without '#'

    bool is_special() const;
    // The port in effect: the explicit one or the scheme's default, if it has one.
    std::optional<std::uint16_t> effective_port() const;
    // The href serialisation.
    std::string serialize() const;
    // "scheme://host[:port]" for tuple origins; "null" for opaque ones.
    std::string origin() const;

    bool operator==(const Url&) const = default;
};

struct UrlError {
    std::string message;
};

// Parses an absolute URL; leading and trailing C0 controls and spaces are stripped, tab and
// newline removed, as the standard says.
std::expected<Url, UrlError> parse_web_address(std::string_view input);

}  // namespace velto
