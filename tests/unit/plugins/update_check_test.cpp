// The check against loopback HTTPS servers with an authority made for the test.
#include "plugins/updater/update_check.hpp"

#include <gtest/gtest.h>

#include <map>

#include "connection_server.hpp"
#include "plugins/updater/root_certificates.hpp"
#include "test_forward_proxy.hpp"
#include "test_http_server.hpp"

namespace velto {
namespace {

using test::TestHttpServer;
using test::TestReply;
using test::TestRequest;

// The function-local static makes the authority once per process. Every server and transport here
// shares it, so the servers' certificates chain to the PEM that the transport trusts.
const test::TestAuthority& authority() {
    static const auto made = test::TestAuthority::make();
    return made;
}

TestReply json_reply(std::string body) {
    return {.headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// The version is inserted verbatim, so a "v" prefix reaches the raw manifest.
TestReply manifest(std::string_view version) {
    return json_reply(
        R"({"version": ")" + std::string(version) +
        R"(", "notes": "fixes", "url": "https://dl.example/u.tar.gz", "signature": "sig"})");
}

// Serves one fixed reply per path; unknown paths get 404.
std::unique_ptr<TestHttpServer> serve(std::map<std::string, TestReply> replies) {
    // Each server signs its certificate with the shared test authority.
    return std::make_unique<TestHttpServer>(
        [replies = std::move(replies)](const TestRequest& request) {
            const auto found = replies.find(request.target);
            return found != replies.end() ? found->second
                                          : TestReply{.status = 404, .reason = "Not Found"};
        },
        authority());
}

// Defaults to an empty environment, so no proxy variable applies.
EnvironmentLookup environment(std::map<std::string, std::string, std::less<>> variables = {}) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// Endpoints are tried in the order given. The current version 3.1.54 makes a manifest at 3.2.0 an
// offered update.
UpdateCheck check_of(const TestHttpServer& server, std::vector<std::string> paths) {
    UpdateCheck check;
    for (const auto& path : paths) {
        check.endpoints.push_back(parse_web_address(server.url(path)).value());
    }
    check.current_version = read_semantic_version("3.1.54").value();
    check.arch = "x86_64";
    check.target = "linux";
    check.platform_key = "linux-x86_64";
    return check;
}

// The transport trusts only the test authority's PEM and reads variables through lookup.
UpdaterTransport trusting_test_authority(EnvironmentLookup lookup = environment()) {
    return {authority().authority_pem, std::move(lookup)};
}

TEST(UpdateCheck, EndpointSequences) {
    const auto server = serve({
        {"/500", {.status = 500, .reason = "Internal Server Error"}},
        {"/204", {.status = 204, .reason = "No Content", .content_length = false}},
        {"/valid", manifest("v3.2.0")},
        {"/html", {.headers = {{"Content-Type", "text/html"}}, .body = "<html></html>"}},
        {"/not-a-manifest", json_reply(R"({"version": "3.2.0"})")},
    });
    const auto check = [&](std::vector<std::string> paths) {
        return check_for_update(check_of(*server, std::move(paths)), trusting_test_authority());
    };

    // A 500 passes the check on to the next endpoint.
    const auto second = check({"/500", "/valid"});
    ASSERT_TRUE(second) << second.error();
    ASSERT_TRUE(*second);
    // The offered version drops the "v" that the raw manifest keeps.
    EXPECT_EQ((*second)->version, "3.2.0");
    EXPECT_EQ((*second)->raw_manifest["version"], "v3.2.0");
    EXPECT_EQ((*second)->download_url.serialize(), "https://dl.example/u.tar.gz");

    // The manifest's missing url is reported even though a 404 followed it.
    EXPECT_EQ(check({"/not-a-manifest", "/404"}).error(),
              "the `url` field was not set on the updater response");
    // When no endpoint gave a readable manifest, only the generic message remains.
    EXPECT_EQ(check({"/404", "/404"}).error(),
              "Could not fetch a valid release JSON from the remote");
    const auto before = server->requests().size();
    // A 204 means no update, and the check stops there.
    EXPECT_EQ(check({"/204", "/valid"}).value(), std::nullopt);
    EXPECT_EQ(check({"/html", "/valid"}).error(),
              "error decoding response body for url (" + server->url("/html") + ")");
    // Two checks add just two requests, so /valid was not asked after either the 204 or the HTML
    // reply.
    EXPECT_EQ(server->requests().size(), before + 2) << "no endpoint after 204 or HTML is asked";
    // A readable manifest forgets the earlier reading error.
    EXPECT_TRUE(check({"/not-a-manifest", "/valid"}));
}

// Default headers are an Accept of application/json, the updater's User-Agent and no
// Accept-Encoding. A given Accept replaces the default one, and the offered update carries the
// given headers.
TEST(UpdateCheck, SendsItsHeadersAndKeepsThePagesOnes) {
    const auto server = serve({{"/valid", manifest("3.2.0")}});
    auto plain = check_of(*server, {"/valid"});
    ASSERT_TRUE(check_for_update(plain, trusting_test_authority()));
    auto given = plain;
    given.headers.set("Accept", "text/plain");
    const auto offered = check_for_update(given, trusting_test_authority());
    ASSERT_TRUE(offered && *offered);
    EXPECT_EQ((*offered)->headers, given.headers);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].values("Accept"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(requests[1].values("Accept"), std::vector<std::string>{"text/plain"});
    EXPECT_EQ(requests[0].header("User-Agent"), "velto-updater/1.0.0");
    EXPECT_FALSE(requests[0].header("Accept-Encoding"));
}

// Starting at /hop/10 takes ten redirects to reach /hop/0. Starting at /hop/11, the eleventh
// redirect, the one to /hop/0, is refused, and the error names that target.
TEST(UpdateCheck, FollowsTenRedirectsButNotEleven) {
    const auto server = std::make_unique<TestHttpServer>(
        [](const TestRequest& request) {
            // "/hop/N" sends to "/hop/N-1" until 0, which answers the manifest.
            const int left = std::stoi(request.target.substr(5));
            if (left == 0) {
                return manifest("3.2.0");
            }
            return TestReply{.status = 302,
                             .reason = "Found",
                             .headers = {{"Location", "/hop/" + std::to_string(left - 1)}}};
        },
        authority());
    EXPECT_TRUE(check_for_update(check_of(*server, {"/hop/10"}), trusting_test_authority()));
    EXPECT_EQ(check_for_update(check_of(*server, {"/hop/11"}), trusting_test_authority()).error(),
              "error following redirect for url (" + server->url("/hop/0") + ")");
}

// The feed is unsigned: a redirect may not leave https, while one from http to https is fine.
TEST(UpdateCheck, RedirectsNeverLeaveHttps) {
    // No authority is given, so this server speaks plain http.
    const TestHttpServer plain([](const TestRequest&) { return manifest("3.2.0"); }, std::nullopt);
    const auto secure =
        serve({{"/feed",
                {.status = 302, .reason = "Found", .headers = {{"Location", plain.url("/feed")}}}},
               {"/valid", manifest("3.2.0")}});
    // The https-to-http redirect is refused before the plain server is contacted.
    EXPECT_EQ(check_for_update(check_of(*secure, {"/feed"}), trusting_test_authority()).error(),
              "error following redirect for url (" + plain.url("/feed") + ")");
    EXPECT_TRUE(plain.requests().empty());

    // An http endpoint that redirects to https is followed.
    const TestHttpServer upgrading(
        [&](const TestRequest&) {
            return TestReply{
                .status = 302, .reason = "Found", .headers = {{"Location", secure->url("/valid")}}};
        },
        std::nullopt);
    EXPECT_TRUE(check_for_update(check_of(upgrading, {"/feed"}), trusting_test_authority()));
}

// A 200 ms time-out against a reply delayed by 1.5 s must end the check well before the reply.
TEST(UpdateCheck, TimeOutLimitsTheWholeRequest) {
    const auto server =
        serve({{"/slow", {.body = "{}", .delay = std::chrono::milliseconds(1500)}}});
    auto check = check_of(*server, {"/slow"});
    check.timeout = std::chrono::milliseconds(200);
    const auto started = std::chrono::steady_clock::now();
    const auto result = check_for_update(check, trusting_test_authority());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().ends_with(" for url (" + server->url("/slow") + ")"))
        << result.error();
}

// A server that takes the connection and never starts TLS: the connect bound ends the check,
// with no time-out given.
TEST(UpdateCheck, AConnectionNeverMadeEndsTheCheck) {
    // Declared before it is built so that the handler can reach it. The handler holds each
    // connection for a minute without speaking TLS.
    std::unique_ptr<test::ConnectionServer> silent;
    silent = std::make_unique<test::ConnectionServer>(
        [&](int) { silent->pause(std::chrono::minutes(1)); });
    UpdateCheck check;
    check.endpoints.push_back(
        parse_web_address("https://127.0.0.1:" + std::to_string(silent->port()) + "/feed").value());
    check.current_version = read_semantic_version("3.1.54").value();
    auto transport = trusting_test_authority();
    // The one-second connect bound alone must end the check. The 20 s limit leaves room for slow
    // machines.
    transport.stall.connect = std::chrono::seconds(1);
    const auto began = std::chrono::steady_clock::now();
    const auto result = check_for_update(check, transport);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(result.error(),
              "error sending request for url (" + check.endpoints[0].serialize() + ")");
}

// With the built-in roots, the test authority is not trusted, so the handshake fails and no
// request reaches the server.
TEST(UpdateCheck, BuiltInRootsRefuseTheTestAuthority) {
    const auto server = serve({{"/valid", manifest("3.2.0")}});
    const auto result = check_for_update(check_of(*server, {"/valid"}),
                                         {updater_root_certificates(), environment()});
    EXPECT_EQ(result.error(), "error sending request for url (" + server->url("/valid") + ")");
    EXPECT_TRUE(server->requests().empty());
}

TEST(UpdateCheck, ProxiesFromTheEnvironmentAndFromThePage) {
    const auto server = serve({{"/valid", manifest("3.2.0")}});
    const test::TestForwardProxy proxy;
    // A tunnelled request appears at the proxy as this CONNECT line.
    const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(server->port()) + " HTTP/1.1";
    const auto check = check_of(*server, {"/valid"});

    ASSERT_TRUE(check_for_update(
        check, trusting_test_authority(environment({{"HTTPS_PROXY", proxy.url()}}))));
    EXPECT_EQ(proxy.asked(), std::vector<std::string>{connect});

    ASSERT_TRUE(check_for_update(
        check, trusting_test_authority(
                   environment({{"HTTPS_PROXY", proxy.url()}, {"NO_PROXY", "127.0.0.0/8"}}))));
    EXPECT_EQ(proxy.asked().size(), 1u) << "NO_PROXY range reached directly";

    auto paged = check;
    paged.proxy = parse_web_address(proxy.url()).value();
    // The page's proxy is used despite NO_PROXY "*".
    ASSERT_TRUE(check_for_update(paged, trusting_test_authority(environment({{"NO_PROXY", "*"}}))));
    EXPECT_EQ(proxy.asked().size(), 2u) << "the page's proxy replaces the environment";
}

}  // namespace
}  // namespace velto
