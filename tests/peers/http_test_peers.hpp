// Loopback HTTP(S) servers for tests: a certificate authority and a server certificate made at
// test time, a server that answers through a handler and records what it was asked, and a
// forward proxy that tunnels CONNECT requests and records them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velto::test {

struct TestCertificates {
    std::string authority_pem;  // the root a client must trust
    std::string server_certificate_pem;
    std::string server_key_pem;
};

// A fresh authority and a server certificate for "localhost" and 127.0.0.1 signed by it.
TestCertificates make_test_certificates();

struct TestRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;

    // Every value of that header, compared without regard to case.
    std::vector<std::string> values(std::string_view name) const;
    std::optional<std::string> header(std::string_view name) const;
};

struct TestReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool content_length = true;  // false: no Content-Length, the body ends with the connection
    std::chrono::milliseconds delay{0};  // before the body
    std::size_t chunks = 1;              // the body in this many writes, `delay` before each
};

using TestHandler = std::function<TestReply(const TestRequest&)>;

// Serves on 127.0.0.1 until destroyed; TLS when given certificates.
class TestHttpServer {
  public:
    TestHttpServer(TestHandler handler, std::optional<TestCertificates> tls);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port><path>" (http without TLS).
    std::string url(std::string_view path) const;
    std::vector<TestRequest> requests() const;

  private:
    struct Impl;
    void serve();
    void answer(int connection);

    TestHandler handler_;
    std::unique_ptr<Impl> impl_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<TestRequest> requests_;
    std::vector<std::thread> connections_;
    bool stopping_ = false;
    std::thread thread_;
};

// An http forward proxy on 127.0.0.1 that only tunnels (CONNECT) and records the request lines.
class TestForwardProxy {
  public:
    TestForwardProxy();
    ~TestForwardProxy();
    TestForwardProxy(const TestForwardProxy&) = delete;
    TestForwardProxy& operator=(const TestForwardProxy&) = delete;

    std::string url() const;
    std::vector<std::string> asked() const;

  private:
    void serve();
    void tunnel(int client);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
    std::vector<std::thread> connections_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velto::test
