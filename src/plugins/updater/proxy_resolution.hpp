// Which proxy a request goes through, decided here from the environment (or the page's proxy)
// and always handed to the HTTP client explicitly, so its own environment rules never apply.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/url.hpp"

namespace velto {

// Looks a variable up; none when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
EnvironmentLookup process_environment();

struct ProxyEnvironment {
    std::optional<Url> http;            // HTTP_PROXY, else http_proxy
    std::optional<Url> https;           // HTTPS_PROXY, else https_proxy
    std::optional<Url> all;             // ALL_PROXY, else all_proxy: schemes without their own
    std::vector<std::string> no_proxy;  // NO_PROXY, else no_proxy: entries, trimmed
};

// Upper case first; REQUEST_METHOD set (to anything) disables every proxy variable, and a
// value that is not a usable proxy address is ignored.
ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup);

// A proxy address: "host:port" is taken as http; only http(s) and SOCKS proxies are usable.
std::optional<Url> read_proxy_address(std::string_view text);
bool is_usable_proxy(const Url& proxy);

// The proxy for this address, or none to connect directly.
std::optional<Url> environment_proxy_for(const ProxyEnvironment& environment, const Url& address);

// NO_PROXY entries: "*", a host or domain (a leading dot optional; sub-domains match too), an
// IP address, or an address range in CIDR form.
bool bypasses_proxy(const std::vector<std::string>& no_proxy, const Url& address);

// The page's proxy when it gave one (for every address; "builder error" when the client cannot
// use it), else the environment's for this address.
std::expected<std::optional<Url>, std::string> choose_proxy(const std::optional<Url>& page_proxy,
                                                            const Url& address,
                                                            const EnvironmentLookup& lookup);

}  // namespace velto
