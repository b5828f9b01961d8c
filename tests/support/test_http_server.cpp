/*
 * Implements TestHttpServer: ConnectionServer calls serve for each accepted connection. serve
 * completes the TLS handshake when tls_ is set, reads one request, records it in requests_ under
 * mutex_ and wakes waiters on arrived_, then has answer build and write the reply. The TestReply
 * fields steer how the reply is sent: head_of writes the status line and headers, and the body is
 * split into chunks, repeated, delayed and held open as asked. One SSL_CTX, built in the
 * constructor from the authority's server certificate and key, serves every connection.
 */
#include "test_http_server.hpp"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <stdexcept>

namespace velto::test {

namespace {

// Standard reason phrase for the common statuses; any other status gets the word "Status".
std::string reason_for(int status) {
    struct Reason {
        int status;
        const char* text;
    };
    static constexpr Reason kReasons[] = {
        {200, "OK"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {500, "Internal Server Error"},
    };
    const auto found = std::ranges::find(kReasons, status, &Reason::status);
    return found != std::end(kReasons) ? found->text : "Status";
}

// Builds the status line and headers, always ending with Connection: close and the blank line.
std::string head_of(const TestReply& reply) {
    const std::string reason = reply.reason.empty() ? reason_for(reply.status) : reply.reason;
    std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        text += name + ": " + value + "\r\n";
    }
    if (reply.content_length) {
        // The length sent is declared_length when set, otherwise body size times repeat. Body
        // "abc" with repeat 2 gives 6, and a kEndless repeat gives UINT64_MAX.
        const std::uint64_t length = reply.declared_length.value_or(
            reply.repeat == kEndless ? kEndless : reply.body.size() * reply.repeat);
        text += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    return text + "Connection: close\r\n\r\n";
}

// Adapts an OpenSSL free function to a unique_ptr deleter.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;

// A read-only memory BIO over the string's bytes. The string must outlive the BIO, which here is
// only a temporary within the same expression.
Bio memory_of(const std::string& pem) {
    return Bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

}  // namespace

// Holds the server-side SSL_CTX. The certificate and key are read from PEM text and handed to it;
// the local copies are freed when the constructor ends, because the context keeps its own
// references.
struct TestHttpServer::Tls {
    explicit Tls(const TestAuthority& authority) : context(SSL_CTX_new(TLS_server_method())) {
        const Certificate certificate(PEM_read_bio_X509(memory_of(authority.certificate_pem).get(),
                                                        nullptr, nullptr, nullptr));
        const Key key(PEM_read_bio_PrivateKey(memory_of(authority.private_key_pem).get(), nullptr,
                                              nullptr, nullptr));
        // Any failed step, including a null context, throws. A constructed Tls therefore always
        // has a loaded context limited to TLS 1.2 or newer.
        if (!context || !certificate || !key ||
            SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
            SSL_CTX_use_certificate(context.get(), certificate.get()) != 1 ||
            SSL_CTX_use_PrivateKey(context.get(), key.get()) != 1) {
            throw std::runtime_error("test server: the certificate does not load");
        }
    }

    std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>> context;
};

// tls_ is built before connections_, so a bad certificate throws before anything listens.
TestHttpServer::TestHttpServer(TestHandler handler, std::optional<TestAuthority> authority,
                               ListenAddress where)
    : handler_(std::move(handler)),
      tls_(authority ? std::make_unique<Tls>(*authority) : nullptr),
      connections_([this](int connection) { serve(connection); }, std::move(where)) {}

TestHttpServer::~TestHttpServer() = default;

std::string TestHttpServer::origin() const {
    return origin_for_host(connections_.address());
}

// Lets a test use a host name such as localhost in place of the listening address, with this
// server's scheme and port.
std::string TestHttpServer::origin_for_host(std::string_view host) const {
    return std::string(tls_ ? "https://" : "http://") + std::string(host) + ":" +
           std::to_string(port());
}

std::string TestHttpServer::url(std::string_view path) const {
    return origin() + std::string(path);
}

std::vector<TestRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool TestHttpServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Returns false if `count` is not reached within `limit`.
    return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void TestHttpServer::serve(int connection) {
    ConnectionStream stream(connection, tls_ ? tls_->context.get() : nullptr);
    if (!stream.handshake()) {
        return;  // the client refused the certificate, as some tests want
    }
    const auto request = read_request(stream);
    if (!request) {
        return;
    }
    {
        // The request is recorded and waiters are woken before the handler runs, so
        // wait_for_requests sees it even while a slow reply is still being sent.
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
    }
    arrived_.notify_all();
    answer(stream, *request);
}

void TestHttpServer::answer(ConnectionStream& stream, const TestRequest& request) {
    const TestReply reply = handler_(request);
    // A HEAD request gets the head only, with the same Content-Length a full reply would carry.
    if (!stream.write_all(head_of(reply)) || request.method == "HEAD") {
        return;
    }
    // chunks 0 counts as 1. With a 10-byte body and 3 chunks, part is (10+2)/3 = 4, so the writes
    // are 4, 4 and 2 bytes.
    const std::size_t chunks = std::max<std::size_t>(reply.chunks, 1);
    const std::size_t part = std::max<std::size_t>((reply.body.size() + chunks - 1) / chunks, 1);
    // repeat 0 sends no body. kEndless keeps looping until a write fails because the client left,
    // or until pause returns false.
    for (std::uint64_t round = 0; round < reply.repeat; ++round) {
        std::string_view body = reply.body;
        // do-while: an empty body still takes one pass, so `delay` is applied once per round even
        // with nothing to write.
        do {
            if (!connections_.pause(reply.delay) ||
                !stream.write_all(body.substr(0, std::min(part, body.size())))) {
                return;
            }
            body.remove_prefix(std::min(part, body.size()));
        } while (!body.empty());
    }
    // After the body, the connection stays open and silent for `hold`.
    connections_.pause(reply.hold);
}

}  // namespace velto::test
