// Host parsing of the URL standard: domains (ASCII only), IPv4 and IPv6 addresses, and the
// opaque hosts of non-special schemes. Returns the serialised host.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "support/url.hpp"

namespace velto::url_detail {

std::expected<std::string, UrlError> parse_host(std::string_view input, bool is_opaque);

}  // namespace velto::url_detail
