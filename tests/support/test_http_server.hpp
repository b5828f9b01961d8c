// A small HTTP server on a loopback address, over TLS with a test authority's certificate or
// in the clear. Each connection is answered by the handler on its own thread; one request per
// connection. Requests are recorded in arrival order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection_server.hpp"
#include "test_authority.hpp"
#include "test_request.hpp"

namespace velto::test {

struct TestReply {
    int status = 200;
    std::string reason;   // empty: the usual one for the status
    TestHeaders headers;  // Connection is added, and Content-Length unless left out below
    std::string body;
    bool content_length = true;  // false: no Content-Length, the body ends with the connection
    std::chrono::milliseconds delay{0};  // before the body: for time-outs
    std::size_t chunks = 1;              // the body in this many writes, `delay` before each
    // For hostile servers: the body written this many times over (kEndless: until the client
    // goes), a Content-Length that says something else, and a connection kept open and silent
    // after the body for this long.
    std::uint64_t repeat = 1;
    std::optional<std::uint64_t> declared_length;
    std::chrono::milliseconds hold{0};
};

inline constexpr std::uint64_t kEndless = UINT64_MAX;

using TestHandler = std::function<TestReply(const TestRequest&)>;

class TestHttpServer {
  public:
    // Over TLS with the authority's server certificate; without one, plain HTTP. Throws when
    // the address cannot be taken.
    TestHttpServer(TestHandler handler, std::optional<TestAuthority> authority,
                   ListenAddress where = {});
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::uint16_t port() const { return connections_.port(); }
    // "https://<address>:<port>" (or "http://..."), without a trailing slash.
    std::string origin() const;
    std::string origin_for_host(std::string_view host) const;
    // The origin followed by `path`.
    std::string url(std::string_view path) const;

    std::vector<TestRequest> requests() const;
    // Waits until at least `count` requests have arrived.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

  private:
    struct Tls;
    void serve(int connection);
    void answer(ConnectionStream& stream, const TestRequest& request);

    TestHandler handler_;
    std::unique_ptr<Tls> tls_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<TestRequest> requests_;
    ConnectionServer connections_;  // last: its threads use everything above
};

}  // namespace velto::test
