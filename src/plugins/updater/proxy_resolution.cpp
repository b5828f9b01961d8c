/*
 * Decides which proxy, if any, an update request goes through. choose_proxy takes the page's proxy
 * when one was given; otherwise read_proxy_environment builds a ProxyEnvironment through the
 * injected lookup, and environment_proxy_for checks it against the target address. That check
 * tests the NO_PROXY entries first, matching IP hosts by address or CIDR range and host names by
 * domain suffix. Then it picks the scheme's own variable, falling back to the ALL_PROXY one.
 * Nothing is cached: the environment is read anew on every call.
 */
#include "plugins/updater/proxy_resolution.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace velto {
namespace {

constexpr std::string_view kBlanks = " \t";

// Only spaces and tabs count as blanks; text made only of blanks gives an empty view.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    // For " a b\t" first is 1 and last is 3, so the result is "a b".
    return text.substr(first, last - first + 1);
}

// The upper-case name wins when both are set.
std::optional<std::string> either_case(const EnvironmentLookup& lookup, std::string_view upper,
                                       std::string_view lower) {
    if (auto value = lookup(upper)) {
        return value;
    }
    return lookup(lower);
}

// The lower-case name is consulted only when the upper-case one is unset. An upper-case value that
// is blank or unusable gives none rather than falling back to the lower-case one.
std::optional<Url> proxy_variable(const EnvironmentLookup& lookup, std::string_view upper,
                                  std::string_view lower) {
    const auto value = either_case(lookup, upper, lower);
    return value ? read_proxy_address(*value) : std::nullopt;
}

// Empty pieces are dropped: " a.com, ,.b.org," gives ["a.com", ".b.org"].
std::vector<std::string> split_entries(std::string_view list) {
    std::vector<std::string> entries;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto entry = trim(list.substr(0, comma));
        if (!entry.empty()) {
            entries.emplace_back(entry);
        }
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return entries;
}

// An address in network byte order: 4 bytes for IPv4, 16 for IPv6.
struct IpAddress {
    std::array<unsigned char, 16> bytes{};
    std::size_t size = 0;
};

std::optional<IpAddress> read_ip(std::string_view text) {
    // A bracketed literal such as "[::1]" is read without its brackets; "[]" is left as it is and
    // fails below.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    // inet_pton needs a NUL-terminated string, which a string_view does not guarantee.
    const std::string terminated(text);
    IpAddress address;
    if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1) {
        address.size = 4;
        return address;
    }
    if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) == 1) {
        address.size = 16;
        return address;
    }
    return std::nullopt;
}

bool same_prefix(const IpAddress& left, const IpAddress& right, std::size_t bits) {
    const std::size_t whole = bits / 8;
    if (std::memcmp(left.bytes.data(), right.bytes.data(), whole) != 0) {
        return false;
    }
    const std::size_t rest = bits % 8;
    if (rest == 0) {
        return true;
    }
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (left.bytes[whole] & mask) == (right.bytes[whole] & mask);
}

bool matches_ip_entry(std::string_view entry, const IpAddress& host) {
    const auto slash = entry.find('/');
    const auto network = read_ip(entry.substr(0, slash));
    // Families must agree: an IPv4 entry never matches an IPv6 host, and the reverse also holds.
    if (!network || network->size != host.size) {
        return false;
    }
    // Without a prefix length the whole address must match.
    std::size_t bits = host.size * 8;
    if (slash != std::string_view::npos) {
        const auto digits = entry.substr(slash + 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (error != std::errc() || end != digits.data() + digits.size() || bits > host.size * 8) {
            return false;
        }
    }
    return same_prefix(*network, host, bits);
}

bool matches_domain_entry(std::string_view entry, std::string_view host) {
    // ".example.com" and "example.com" are therefore treated alike.
    if (entry.starts_with('.')) {
        entry.remove_prefix(1);
    }
    if (entry.empty() || host.size() < entry.size()) {
        return false;
    }
    // Hosts are lower case already; entries are compared without regard to case.
    const auto tail = host.substr(host.size() - entry.size());
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const auto lower =
            static_cast<char>(entry[i] >= 'A' && entry[i] <= 'Z' ? entry[i] - 'A' + 'a' : entry[i]);
        if (tail[i] != lower) {
            return false;
        }
    }
    // The match must start at a label boundary: "example.com" matches "example.com" and
    // "a.example.com" but not "badexample.com".
    return host.size() == entry.size() || host[host.size() - entry.size() - 1] == '.';
}

}  // namespace

// getenv is called at each lookup, so later changes to the process environment are seen.
EnvironmentLookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    };
}

bool is_usable_proxy(const Url& proxy) {
    static constexpr std::array<std::string_view, 6> kSchemes{"http",    "https",  "socks4",
                                                              "socks4a", "socks5", "socks5h"};
    // The scheme is compared exactly as the Url holds it.
    const bool known = std::find(kSchemes.begin(), kSchemes.end(), proxy.scheme) != kSchemes.end();
    return known && proxy.host && !proxy.host->empty();
}

std::optional<Url> read_proxy_address(std::string_view text) {
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    const std::string full = text.find("://") == std::string_view::npos
                                 ? "http://" + std::string(text)
                                 : std::string(text);
    auto url = parse_web_address(full);
    if (!url || !is_usable_proxy(*url)) {
        return std::nullopt;
    }
    return std::move(*url);
}

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup) {
    // With it set, every field stays empty, so environment_proxy_for connects every address
    // directly.
    if (lookup("REQUEST_METHOD")) {
        return {};
    }
    ProxyEnvironment environment{
        .http = proxy_variable(lookup, "HTTP_PROXY", "http_proxy"),
        .https = proxy_variable(lookup, "HTTPS_PROXY", "https_proxy"),
        .all = proxy_variable(lookup, "ALL_PROXY", "all_proxy"),
        .no_proxy = {},
    };
    // A set but empty NO_PROXY gives an empty list and hides no_proxy.
    if (const auto list = either_case(lookup, "NO_PROXY", "no_proxy")) {
        environment.no_proxy = split_entries(*list);
    }
    return environment;
}

bool bypasses_proxy(const std::vector<std::string>& no_proxy, const Url& address) {
    // An address without a host is never exempted.
    if (!address.host) {
        return false;
    }
    // The host is read once. An IP host is compared only through matches_ip_entry, where name
    // entries fail to parse, so a domain entry never exempts an IP host.
    const auto ip = read_ip(*address.host);
    for (const std::string& entry : no_proxy) {
        // "*" anywhere in the list exempts every address that has a host.
        if (entry == "*") {
            return true;
        }
        if (ip ? matches_ip_entry(entry, *ip) : matches_domain_entry(entry, *address.host)) {
            return true;
        }
    }
    return false;
}

std::optional<Url> environment_proxy_for(const ProxyEnvironment& environment, const Url& address) {
    if (bypasses_proxy(environment.no_proxy, address)) {
        return std::nullopt;
    }
    // Only http and https have their own variable; any other scheme goes straight to ALL_PROXY.
    const std::optional<Url>* own = address.scheme == "http"    ? &environment.http
                                    : address.scheme == "https" ? &environment.https
                                                                : nullptr;
    // An https address with only HTTP_PROXY and ALL_PROXY set gets ALL_PROXY.
    if (own != nullptr && *own) {
        return **own;
    }
    return environment.all;
}

std::expected<std::optional<Url>, std::string> choose_proxy(const std::optional<Url>& page_proxy,
                                                            const Url& address,
                                                            const EnvironmentLookup& lookup) {
    // A page proxy skips the environment entirely, so neither NO_PROXY nor REQUEST_METHOD affects
    // it.
    if (page_proxy) {
        if (!is_usable_proxy(*page_proxy)) {
            return std::unexpected("builder error");
        }
        return page_proxy;
    }
    return environment_proxy_for(read_proxy_environment(lookup), address);
}

}  // namespace velto
