#include "support/url_pattern.hpp"

#include <gtest/gtest.h>

#include <array>

#include "../url_record.hpp"

namespace velto {
namespace {

using C = UrlPatternComponent;
using testing_support::UrlRecord;

struct ComponentsCase {
    const char* text;
    // protocol, username, password, hostname, port, pathname, search, hash
    std::array<const char*, kUrlPatternComponentCount> components;
};

void PrintTo(const ComponentsCase& c, std::ostream* out) {
    *out << (*c.text ? c.text : "empty");
}

class OriginPatternComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(OriginPatternComponents, SplitsTheTextAndFillsTheDefaults) {
    const auto& [text, expected] = GetParam();
    const auto pattern = parse_origin_pattern(text);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->text(), text);
    for (std::size_t i = 0; i < kUrlPatternComponentCount; ++i) {
        EXPECT_EQ(pattern->component(static_cast<C>(i)), expected[i]) << text << " component " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OriginPatternComponents,
    testing::Values(
        // The two remote texts of the standard grant.
        ComponentsCase{"https://*.quillmere.com/*",
                       {"https", "*", "*", "*.quillmere.com", "", "/*", "*", "*"}},
        ComponentsCase{"https://dev.quillmere.com:3000/*",
                       {"https", "*", "*", "dev.quillmere.com", "3000", "/*", "*", "*"}},
        // No path, "/" and an empty path all become "*"; a real path stays.
        ComponentsCase{"https://x.test", {"https", "*", "*", "x.test", "", "*", "*", "*"}},
        ComponentsCase{"https://x.test/", {"https", "*", "*", "x.test", "", "*", "*", "*"}},
        ComponentsCase{"https://x.test/a/b", {"https", "*", "*", "x.test", "", "/a/b", "*", "*"}},
        // The default port of a special scheme is the empty port.
        ComponentsCase{"https://x.test:443/*", {"https", "*", "*", "x.test", "", "/*", "*", "*"}},
        ComponentsCase{"http://x.test:443/*", {"http", "*", "*", "x.test", "443", "/*", "*", "*"}},
        // Protocol and host are lower-cased as the URL parser does.
        ComponentsCase{"HTTPS://X.Test/*", {"https", "*", "*", "x.test", "", "/*", "*", "*"}},
        ComponentsCase{"https://u:1@x.test/*", {"https", "u", "1", "x.test", "", "/*", "*", "*"}},
        // Search and hash: given, empty, or absent.
        ComponentsCase{"https://x.test/a?q=1#f",
                       {"https", "*", "*", "x.test", "", "/a", "q=1", "f"}},
        ComponentsCase{"https://x.test/a?#", {"https", "*", "*", "x.test", "", "/a", "*", "*"}},
        ComponentsCase{"https://x.test#f", {"https", "*", "*", "x.test", "", "*", "*", "f"}},
        // Wildcards in every position, and escapes for fixed text.
        ComponentsCase{"*://*:*/*", {"*", "*", "*", "*", "*", "/*", "*", "*"}},
        ComponentsCase{"https://x.test/a\\*b",
                       {"https", "*", "*", "x.test", "", "/a\\*b", "*", "*"}},
        // Non-special schemes: with and without an authority.
        ComponentsCase{"velto://localhost/*", {"velto", "*", "*", "localhost", "", "/*", "*", "*"}},
        // Leaving the protocol for the path passes over an empty host and port.
        ComponentsCase{"mailto:*", {"mailto", "*", "*", "", "", "*", "*", "*"}}));

TEST(OriginPattern, TextsOutsideTheSubsetAreErrors) {
    const char* const texts[] = {
        "",
        "/relative/path",         // no protocol and no base URL
        "https://:sub.x.test/*",  // named groups, also where user information would stand
        "https://u:p@x.test/*",
        "https://(a|b).x.test/*",  // regular-expression group
        "https://{a,b}.x.test/*",  // group in braces
        "https://x.test/*+",       // modifiers
        "https://x.test/*?",
        "https://x.test/**",
        "https://x.test/a+",
        "https://x.test:30a/*",  // ports
        "https://x.test:99999/*",
        "https://x.test:03000/*",
        "https://[::1]/*",  // IPv6 and IPv4 hosts
        "https://127.0.0.1/*",
        "https://x.0x7f/*",
        "https://xn--bcher-kva.test/*",  // punycode
        "https://b\xC3\xBC.test/*",      // non-ASCII
        "https://x test/*",              // spaces and controls
        " https://x.test/*",
        "https://x.test/a\tb",
        "https://x.test/../a",  // dot segments the URL parser would resolve
        "https://x.test/%2e/a",
        "https://x.test/%zz",  // broken escape
        "https://x.test/a\\",  // dangling and structural escapes
        "https://x.test\\:80/*",
        "1https://x.test/*",  // not a scheme
        "https://x!.test/*",
        "https://x.test/a'b?c'd",
    };
    for (const char* text : texts) {
        const auto pattern = parse_origin_pattern(text);
        EXPECT_FALSE(pattern.has_value()) << "accepted \"" << text << "\"";
        if (!pattern) {
            EXPECT_TRUE(pattern.error().message.starts_with(
                std::string("invalid origin pattern \"") + text + "\": "))
                << pattern.error().message;
        }
    }
}

struct MatchCase {
    const char* pattern;
    Url url;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.pattern << " on " << c.url.serialize();
}

class OriginPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(OriginPatternMatch, TestsEveryComponent) {
    const auto& [text, url, expected] = GetParam();
    const auto pattern = parse_origin_pattern(text);
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->matches(url), expected) << text;
}

constexpr const char* kSubDomains = "https://*.quillmere.com/*";
constexpr const char* kDevelopment = "https://dev.quillmere.com:3000/*";

INSTANTIATE_TEST_SUITE_P(
    Cases, OriginPatternMatch,
    testing::Values(
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.com"), true},
        MatchCase{kSubDomains,
                  UrlRecord("https", "a.b.c.quillmere.com").path("/x/y").query("q").fragment("f"),
                  true},
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.com").user("u", "p"), true},
        MatchCase{kSubDomains, UrlRecord("https", "quillmere.com"), false},
        MatchCase{kSubDomains, UrlRecord("http", "app.quillmere.com"), false},
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.com").port(8443), false},
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.com.evil.test"), false},
        MatchCase{kSubDomains, UrlRecord("https", "appquillmere.com"), false},
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.com."), false},
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.co"), false},
        // A wildcard is ".*", which no line terminator passes.
        MatchCase{kSubDomains, UrlRecord("https", "app.quillmere.com").path("/a\nb"), false},
        MatchCase{kDevelopment, UrlRecord("https", "dev.quillmere.com").port(3000).path("/x"),
                  true},
        MatchCase{kDevelopment, UrlRecord("https", "dev.quillmere.com"), false},
        MatchCase{kDevelopment, UrlRecord("https", "dev.quillmere.com").port(3001), false},
        MatchCase{kDevelopment, UrlRecord("https", "app.quillmere.com").port(3000), false},
        MatchCase{"https://x.test/a", UrlRecord("https", "x.test").path("/a"), true},
        MatchCase{"https://x.test/a", UrlRecord("https", "x.test").path("/ab"), false},
        MatchCase{"https://x.test/a*c*e", UrlRecord("https", "x.test").path("/abcdcXe"), true},
        MatchCase{"https://x.test/a*c*e", UrlRecord("https", "x.test").path("/ace"), true},
        MatchCase{"https://x.test/a*c*e", UrlRecord("https", "x.test").path("/aec"), false},
        MatchCase{"https://x.test/a?q=1", UrlRecord("https", "x.test").path("/a").query("q=1"),
                  true},
        MatchCase{"https://x.test/a?q=1", UrlRecord("https", "x.test").path("/a"), false},
        MatchCase{"https://u@x.test/*", UrlRecord("https", "x.test"), false}));

TEST(OriginPattern, CopiesShareTheCompiledForm) {
    const auto pattern = parse_origin_pattern(kSubDomains);
    ASSERT_TRUE(pattern.has_value());
    const OriginPattern copy = *pattern;
    EXPECT_EQ(copy, *pattern);
    EXPECT_EQ(&copy.component(C::hostname), &pattern->component(C::hostname));
}

}  // namespace
}  // namespace velto
