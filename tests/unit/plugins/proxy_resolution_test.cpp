/*
 * Tests choose_proxy through a helper that parses the target address, supplies a lookup backed by
 * an in-memory map and reduces the outcome to the proxy's serialized URL or the word "direct". The
 * cases cover several things: which scheme variable wins over its lowercase twin and over
 * ALL_PROXY, REQUEST_METHOD switching the variables off, how NO_PROXY entries match hosts, domains
 * and address ranges, and a page-given proxy taking precedence over the environment.
 */
#include "plugins/updater/proxy_resolution.hpp"

#include <map>

#include <gtest/gtest.h>

namespace velto {
namespace {

// The transparent std::less<> comparator lets find take the string_view name without building a
// std::string first. A missing name yields nullopt.
EnvironmentLookup environment(std::map<std::string, std::string, std::less<>> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

// Passes std::nullopt as the page proxy, so only the environment decides. An empty inner value
// means no proxy.
std::string proxy_for(const EnvironmentLookup& lookup, std::string_view address) {
    const auto proxy = choose_proxy(std::nullopt, parse_web_address(address).value(), lookup);
    return proxy.value() ? proxy.value()->serialize() : "direct";
}

TEST(ProxyResolution, SchemeVariablesUpperCaseFirstAndAllProxyForTheRest) {
    const auto lookup = environment({{"HTTPS_PROXY", "http://upper:1"},
                                     {"https_proxy", "http://lower:1"},
                                     {"http_proxy", "plain:3128"},
                                     {"ALL_PROXY", "socks5h://all:1080"}});
    // HTTPS_PROXY wins over https_proxy. The schemeless "plain:3128" is read as http and
    // serialized with a trailing slash.
    EXPECT_EQ(proxy_for(lookup, "https://a.example/"), "http://upper:1/");
    EXPECT_EQ(proxy_for(lookup, "http://a.example/"), "http://plain:3128/");
    // With no scheme variable set, ALL_PROXY is used. A socks5h URL serializes without the
    // trailing slash that the http ones gain.
    EXPECT_EQ(proxy_for(environment({{"ALL_PROXY", "socks5h://all:1080"}}), "https://a/"),
              "socks5h://all:1080");
    // An unusable value is ignored, leaving the scheme to ALL_PROXY.
    EXPECT_EQ(proxy_for(environment({{"HTTPS_PROXY", "ftp://x"}, {"all_proxy", "http://all:2"}}),
                        "https://a/"),
              "http://all:2/");
}

// The presence of REQUEST_METHOD, even with an empty value, turns off every proxy variable.
TEST(ProxyResolution, RequestMethodDisablesEveryVariable) {
    EXPECT_EQ(proxy_for(environment({{"REQUEST_METHOD", ""}, {"HTTPS_PROXY", "http://p:1"}}),
                        "https://a.example/"),
              "direct");
}

TEST(ProxyResolution, NoProxyHostsDomainsAndRanges) {
    const auto lookup =
        environment({{"HTTPS_PROXY", "http://p:1"},
                     {"NO_PROXY", " example.org, .internal ,10.0.0.0/8, ::1, 192.168.1.7"},
                     {"no_proxy", "*"}});
    const struct {
        const char* address;
        bool direct;
    } cases[] = {
        {"https://example.org/", true},     {"https://a.example.org/", true},
        {"https://badexample.org/", false}, {"https://x.internal/", true},
        {"https://internal/", true},        {"https://10.20.30.40/", true},
        {"https://11.0.0.1/", false},       {"https://[::1]/", true},
        {"https://[::2]/", false},          {"https://192.168.1.7/", true},
        {"https://192.168.1.8/", false},    {"https://EXAMPLE.ORG/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(proxy_for(lookup, c.address) == "direct", c.direct) << c.address;
    }
    // When only lowercase no_proxy is set, its "*" sends every host direct.
    EXPECT_EQ(
        proxy_for(environment({{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "*"}}), "https://a/"),
        "direct");
}

// A page proxy is used even when NO_PROXY is "*". An ftp page proxy is refused with "builder
// error" rather than ignored.
TEST(ProxyResolution, PageProxyReplacesTheEnvironment) {
    const auto lookup = environment({{"NO_PROXY", "*"}, {"HTTPS_PROXY", "http://env:1"}});
    const auto page = parse_web_address("http://page:8080").value();
    const auto address = parse_web_address("https://a.example/").value();
    EXPECT_EQ(choose_proxy(page, address, lookup).value()->serialize(), "http://page:8080/");
    EXPECT_EQ(choose_proxy(parse_web_address("ftp://page").value(), address, lookup).error(),
              "builder error");
}

}  // namespace
}  // namespace velto
