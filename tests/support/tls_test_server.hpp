// A small HTTP server on the loopback address, over TLS with a test authority's certificate
// or in the clear. Each connection is served on its own thread and answered by the handler;
// one request per connection. Requests are recorded in arrival order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_authority.hpp"

namespace quillmere::test {

using TestHeaders = std::vector<std::pair<std::string, std::string>>;

struct TestRequest {
    std::string method;
    std::string target;  // the request target as sent: path and query
    TestHeaders headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

struct TestResponse {
    int status = 200;
    TestHeaders headers;  // Content-Length and Connection are added
    std::string body;
    std::chrono::milliseconds delay{0};  // before the status line: for time-outs
};

using TestHandler = std::function<TestResponse(const TestRequest&)>;

// Where the server listens: 127.0.0.1 on a free port unless told otherwise.
struct ListenAddress {
    std::string address = "127.0.0.1";  // IPv4, dotted
    std::uint16_t port = 0;
};

class TlsTestServer {
  public:
    // Over TLS with the authority's server certificate; without one, plain HTTP. Throws when
    // the address cannot be taken (in use, or no address of this machine).
    TlsTestServer(TestHandler handler, std::optional<TestAuthority> authority,
                  ListenAddress where = {});
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://<address>:<port>" (or "http://..."), without a trailing slash.
    std::string origin() const;
    std::string origin_for_host(std::string_view host) const;

    std::vector<TestRequest> requests() const;
    // Waits until at least `count` requests have arrived.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const;

  private:
    struct Tls;
    void accept_loop();
    void serve(int connection);

    TestHandler handler_;
    std::unique_ptr<Tls> tls_;
    int listener_ = -1;
    std::string address_;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::set<int> open_connections_;
    std::vector<TestRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace quillmere::test
