// The test server speaks TLS that a client trusting only the test authority accepts, and
// that a client trusting only the system's roots refuses.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "test_http_server.hpp"

namespace velto::test {
namespace {

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

Fetched fetch(const std::string& url, const std::string* authority_pem) {
    Fetched fetched;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (authority_pem) {
        curl_blob blob{const_cast<char*>(authority_pem->data()), authority_pem->size(),
                       CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    fetched.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(curl);
    return fetched;
}

TestReply echo(const TestRequest& request) {
    return {.status = 201,
            .headers = {{"X-Test", "yes"}},
            .body = request.method + " " + request.target};
}

TEST(TestHttpServer, AnswersAClientThatTrustsTheTestAuthorityByNameAndAddress) {
    const TestAuthority authority = TestAuthority::make();
    TestHttpServer server(echo, authority);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const Fetched fetched =
            fetch(server.origin_for_host(host) + "/feed?x=1", &authority.authority_pem);
        ASSERT_EQ(fetched.code, CURLE_OK) << host << ": " << curl_easy_strerror(fetched.code);
        EXPECT_EQ(fetched.status, 201);
        EXPECT_EQ(fetched.body, "GET /feed?x=1");
    }
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("host"), "127.0.0.1:" + std::to_string(server.port()));
}

TEST(TestHttpServer, IsRefusedByAClientThatTrustsOnlyTheSystemRoots) {
    TestHttpServer server(echo, TestAuthority::make());
    EXPECT_EQ(fetch(server.origin() + "/", nullptr).code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(TestHttpServer, ServesPlainHttpWithoutAnAuthority) {
    TestHttpServer server(echo, std::nullopt);
    EXPECT_EQ(server.origin().rfind("http://", 0), 0u);
    EXPECT_EQ(fetch(server.origin() + "/plain", nullptr).body, "GET /plain");
}

}  // namespace
}  // namespace velto::test
