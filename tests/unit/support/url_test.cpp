#include "support/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using velto::parse_web_address;

struct Parsed {
    const char* input;
    const char* href;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    const char* origin;
};

void PrintTo(const Parsed& c, std::ostream* os) {
    *os << c.input;
}

class ParsedUrl : public testing::TestWithParam<Parsed> {};

TEST_P(ParsedUrl, SerialisesAsTheStandardSays) {
    const auto& expected = GetParam();
    const auto url = parse_web_address(expected.input);
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->serialize(), expected.href);
    EXPECT_EQ(url->host, expected.host);
    EXPECT_EQ(url->port, expected.port);
    EXPECT_EQ(url->origin(), expected.origin);
    // The serialisation is a fixed point of the parser.
    const auto again = parse_web_address(url->serialize());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *url);
}

constexpr auto none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Hosts, ParsedUrl,
    testing::Values(
        Parsed{"HTTPS://APP.Quillmere.COM/Path", "https://app.quillmere.com/Path",
               "app.quillmere.com", none, "https://app.quillmere.com"},
        Parsed{"https://app.quillmere.com./", "https://app.quillmere.com./", "app.quillmere.com.",
               none, "https://app.quillmere.com."},
        Parsed{"https://ex%41mple.com/", "https://example.com/", "example.com", none,
               "https://example.com"},
        // A look-alike is just another host.
        Parsed{"https://app.quillmere.com.evil.test/", "https://app.quillmere.com.evil.test/",
               "app.quillmere.com.evil.test", none, "https://app.quillmere.com.evil.test"},
        Parsed{"https://app.quillmere.com@evil.test/", "https://app.quillmere.com@evil.test/",
               "evil.test", none, "https://evil.test"},
        Parsed{"https://[::1]:3000/", "https://[::1]:3000/", "[::1]", 3000, "https://[::1]:3000"},
        Parsed{"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/",
               "[2001:db8::1:0:0:1]", none, "http://[2001:db8::1:0:0:1]"},
        Parsed{"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/", "[::ffff:c0a8:1]", none,
               "http://[::ffff:c0a8:1]"},
        Parsed{"http://[1:0::]/", "http://[1::]/", "[1::]", none, "http://[1::]"},
        Parsed{"http://0x7F.1/", "http://127.0.0.1/", "127.0.0.1", none, "http://127.0.0.1"},
        Parsed{"http://3232235521/", "http://192.168.0.1/", "192.168.0.1", none,
               "http://192.168.0.1"},
        Parsed{"http://0300.0250.0.1./", "http://192.168.0.1/", "192.168.0.1", none,
               "http://192.168.0.1"},
        Parsed{"velto://LocalHost/X", "velto://LocalHost/X", "LocalHost", none, "null"}));

INSTANTIATE_TEST_SUITE_P(
    Ports, ParsedUrl,
    testing::Values(Parsed{"https://app.quillmere.com:443/", "https://app.quillmere.com/",
                           "app.quillmere.com", none, "https://app.quillmere.com"},
                    Parsed{"https://app.quillmere.com:8443/x", "https://app.quillmere.com:8443/x",
                           "app.quillmere.com", 8443, "https://app.quillmere.com:8443"},
                    Parsed{"http://h:0080", "http://h/", "h", none, "http://h"},
                    Parsed{"http://h:443/", "http://h:443/", "h", 443, "http://h:443"},
                    Parsed{"https://h:/", "https://h/", "h", none, "https://h"},
                    Parsed{"ws://h:80/", "ws://h/", "h", none, "ws://h"},
                    Parsed{"wss://h:443", "wss://h/", "h", none, "wss://h"},
                    Parsed{"ftp://h:21/f", "ftp://h/f", "h", none, "ftp://h"},
                    Parsed{"velto://localhost:80/", "velto://localhost:80/", "localhost", 80,
                           "null"}));

INSTANTIATE_TEST_SUITE_P(
    Paths, ParsedUrl,
    testing::Values(
        Parsed{"https://a/b/./c/../d/%2e%2E/e", "https://a/b/e", "a", none, "https://a"},
        Parsed{"https://a/../../x", "https://a/x", "a", none, "https://a"},
        Parsed{"https://a/b/..", "https://a/", "a", none, "https://a"},
        Parsed{"https://a", "https://a/", "a", none, "https://a"},
        Parsed{"https:\\\\a\\b\\c", "https://a/b/c", "a", none, "https://a"},
        Parsed{"https:example.com", "https://example.com/", "example.com", none,
               "https://example.com"},
        Parsed{"  https://a/\t\nb \x01", "https://a/b", "a", none, "https://a"},
        Parsed{"https://a/ a?b c#d e", "https://a/%20a?b%20c#d%20e", "a", none, "https://a"},
        Parsed{"https://a/{x}`\"<>?q='\"", "https://a/%7Bx%7D%60%22%3C%3E?q=%27%22", "a", none,
               "https://a"},
        Parsed{"velto://localhost/p?q='", "velto://localhost/p?q='", "localhost", none, "null"},
        Parsed{"https://a/\xC3\xA9#\xC3\xA9`", "https://a/%C3%A9#%C3%A9%60", "a", none,
               "https://a"},
        Parsed{"https://a/50%/%zz", "https://a/50%/%zz", "a", none, "https://a"},
        Parsed{"velto://localhost", "velto://localhost", "localhost", none, "null"},
        Parsed{"ipc://localhost/plugin%3Anotification%7Cnotify",
               "ipc://localhost/plugin%3Anotification%7Cnotify", "localhost", none, "null"},
        Parsed{"web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/", none, none, "null"},
        // Every printable character but the letters and digits, in a non-special and a special
        // path, where '\\' is a separator.
        Parsed{"foo://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
               "foo://host/%20!%22$%&'()*+,-./:;%3C=%3E@[\\]%5E_%60%7B|%7D~", "host", none, "null"},
        Parsed{"wss://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
               "wss://host/%20!%22$%&'()*+,-./:;%3C=%3E@[/]%5E_%60%7B|%7D~", "host", none,
               "wss://host"}));

INSTANTIATE_TEST_SUITE_P(
    OpaqueAndFile, ParsedUrl,
    testing::Values(
        Parsed{"data:text/plain,Hello World", "data:text/plain,Hello World", none, none, "null"},
        Parsed{"mailto:someone@example.com", "mailto:someone@example.com", none, none, "null"},
        Parsed{"blob:https://app.quillmere.com/id", "blob:https://app.quillmere.com/id", none, none,
               "https://app.quillmere.com"},
        Parsed{"blob:velto://localhost/id", "blob:velto://localhost/id", none, none, "null"},
        Parsed{"file:///etc/hosts", "file:///etc/hosts", "", none, "null"},
        Parsed{"file://localhost/etc", "file:///etc", "", none, "null"},
        Parsed{"file://Server/share", "file://server/share", "server", none, "null"},
        Parsed{"file:///C|/x/../..", "file:///C:/", "", none, "null"},
        Parsed{"file://C:/x", "file:///C:/x", "", none, "null"},
        Parsed{"file:notes.txt", "file:///notes.txt", "", none, "null"},
        // Only the space right before the query or fragment: the others are no path's end.
        Parsed{"non-special:opaque  ?hi", "non-special:opaque %20?hi", none, none, "null"},
        Parsed{"non-special:opaque  #hi", "non-special:opaque %20#hi", none, none, "null"},
        Parsed{"non-special:opaque  x?hi", "non-special:opaque  x?hi", none, none, "null"}));

TEST(UrlParsing, SplitsUserinfoIntoUsernameAndPassword) {
    const auto url = parse_web_address("https://us er:p@ss:w@host/");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->username, "us%20er");
    EXPECT_EQ(url->password, "p%40ss%3Aw");
    EXPECT_EQ(url->host, "host");
    EXPECT_EQ(url->serialize(), "https://us%20er:p%40ss%3Aw@host/");
}

TEST(UrlParsing, KeepsQueryAndFragmentApartFromThePath) {
    const auto url = parse_web_address("https://a?x#y");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->path, "/");
    EXPECT_EQ(url->query, "x");
    EXPECT_EQ(url->fragment, "y");
    const auto bare = parse_web_address("https://a/");
    EXPECT_EQ(bare->query, std::nullopt);
    EXPECT_EQ(bare->fragment, std::nullopt);
}

TEST(UrlParsing, EffectivePortFallsBackToTheSchemeDefault) {
    EXPECT_EQ(parse_web_address("https://a/")->effective_port(), 443);
    EXPECT_EQ(parse_web_address("https://a:8443/")->effective_port(), 8443);
    EXPECT_EQ(parse_web_address("velto://localhost/")->effective_port(), std::nullopt);
    EXPECT_TRUE(parse_web_address("file:///x")->is_special());
    EXPECT_FALSE(parse_web_address("ipc://localhost/")->is_special());
}

struct Refused {
    const char* input;
    const char* message;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << (*c.input ? c.input : "empty");
}

class RefusedUrl : public testing::TestWithParam<Refused> {};

TEST_P(RefusedUrl, FailsWithTheReason) {
    const auto url = parse_web_address(GetParam().input);
    ASSERT_FALSE(url.has_value()) << url->serialize();
    EXPECT_EQ(url.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedUrl,
    testing::Values(
        Refused{"app.quillmere.com/", "relative URL without a base"},
        Refused{"", "relative URL without a base"},
        Refused{"//app.quillmere.com/", "relative URL without a base"},
        Refused{"1https://a/", "relative URL without a base"},
        Refused{"ht tp://a/", "relative URL without a base"}, Refused{"https://", "empty host"},
        Refused{"https://:443/", "empty host"}, Refused{"https://user@/", "empty host"},
        Refused{"https://%2e%2E@/", "empty host"},
        Refused{"https://a:65536/", "invalid port number"},
        Refused{"https://a:99999999999999999999/", "invalid port number"},
        Refused{"https://a:12x/", "invalid port number"},
        Refused{"https://a:-1/", "invalid port number"},
        Refused{"https://a b/", "invalid domain character"},
        Refused{"https://a%20b/", "invalid domain character"},
        Refused{"https://a%/", "invalid domain character"},
        Refused{"https://a<b/", "invalid domain character"},
        Refused{"https://a^b/", "invalid domain character"},
        Refused{"https://a|b/", "invalid domain character"},
        Refused{"velto://local host/", "invalid domain character"},
        Refused{"velto://localhost\\x", "invalid domain character"},
        Refused{"https://[::1/", "invalid IPv6 address"},
        Refused{"https://[::1]x/", "invalid IPv6 address"},
        Refused{"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
        Refused{"https://[1::2::3]/", "invalid IPv6 address"},
        Refused{"https://[::1.2.3]/", "invalid IPv6 address"},
        Refused{"https://[::01.2.3.4]/", "invalid IPv6 address"},
        Refused{"http://256.0.0.1/", "invalid IPv4 address"},
        Refused{"http://1.2.3.4.5/", "invalid IPv4 address"},
        Refused{"http://1.2.3.09/", "invalid IPv4 address"},
        Refused{"http://4294967296/", "invalid IPv4 address"},
        Refused{"http://foo.0x/", "invalid IPv4 address"},
        Refused{"https://xn--mnchen-3ya.de/", "international domain names are not supported"},
        Refused{"https://m\xC3\xBCnchen.de/", "international domain names are not supported"},
        Refused{"https://a/\xFF", "invalid UTF-8"}));

}  // namespace
