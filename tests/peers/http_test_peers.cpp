/*
 * Builds a throwaway certificate authority and a "localhost" server certificate with OpenSSL, and
 * runs two loopback peers: an HTTP(S) server that answers through a handler and a forward proxy
 * that only tunnels CONNECT. Each peer binds a kernel-chosen loopback port and accepts on a
 * background thread, which checks the stop flag under the peer's mutex every 20 ms. That thread
 * gives each accepted connection its own thread, kept in connections_. A request head is read up
 * to the blank line, split into method, target and headers, and recorded under the mutex before it
 * is answered. Destruction sets the flag, joins the acceptor, then every connection thread, then
 * closes the listener.
 */
#include "http_test_peers.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace velto::test {
namespace {

// Adapts an OpenSSL free function to a unique_ptr deleter, so the aliases below release their
// object on every exit, including when require throws halfway through certificate setup.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Context = std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>>;
using Session = std::unique_ptr<SSL, Freer<SSL, SSL_free>>;

// Turns any failed OpenSSL step into an exception naming the step, so setup stops instead of
// carrying on with a null object.
void require(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificates: ") + what);
    }
}

// Builds one v3 extension from OpenSSL's config-string syntax ("critical,CA:TRUE" and so on). The
// issuer is passed so that "keyid" for the authority key identifier can be read from the issuer's
// own subject key identifier.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Version value 2 is X.509 v3, since the field counts from zero. Validity runs from one hour ago
// to one day ahead, so the certificate is already valid when made. Only the public key and the
// subject CN are set here; the caller must still set the issuer and sign.
Certificate new_certificate(EVP_PKEY* key, const char* common_name, long serial) {
    Certificate certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    return certificate;
}

// Writes with the given PEM writer into a memory BIO and copies its bytes into a string; the data
// pointer belongs to the BIO, so the copy must be made before the BIO is freed.
std::string pem_of(int (*write)(BIO*, const X509*), X509* certificate) {
    Bio bio(BIO_new(BIO_s_mem()));
    require(write(bio.get(), certificate) == 1, "write certificate");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Same as pem_of, for a private key written without a cipher or password, so the server can load
// it without a prompt.
std::string pem_of_key(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "write key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Binds port 0 so the kernel picks a free port, then reads the chosen port back into `port` with
// getsockname. Any failed step throws.
int listen_on_loopback(std::uint16_t& port) {
    // A client that gives up mid-answer must not end the test with SIGPIPE from a TLS write.
    ::signal(SIGPIPE, SIG_IGN);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return listener;
}

// Waits for a connection while checking for the stop flag.
int accept_until(int listener, const std::mutex& mutex, const bool& stopping) {
    // Each round reads the stop flag under the lock and then polls for at most 20 ms, so a
    // destructor's stop is seen within about that time. A failed accept just starts another round.
    for (;;) {
        {
            std::lock_guard lock(const_cast<std::mutex&>(mutex));
            if (stopping) {
                return -1;
            }
        }
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                // The 5-second receive timeout bounds every read on this connection; without it a
                // client that never finishes its head would keep its thread, and the destructor's
                // join, waiting.
                timeval limit{5, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                return connection;
            }
        }
    }
}

// A plain or TLS stream over one accepted socket.
struct Stream {
    int fd;
    SSL* tls;
    // Returns the byte count, or 0 or less when the peer closed, an error occurred or the receive
    // timeout passed.
    long read(char* data, std::size_t size) const {
        return tls != nullptr ? SSL_read(tls, data, static_cast<int>(size))
                              : ::recv(fd, data, size, 0);
    }
    // Loops because both send and SSL_write may take fewer bytes than offered. MSG_NOSIGNAL covers
    // the plain path; the TLS path relies on SIGPIPE being ignored in listen_on_loopback.
    bool write(std::string_view data) const {
        while (!data.empty()) {
            const long sent = tls != nullptr
                                  ? SSL_write(tls, data.data(), static_cast<int>(data.size()))
                                  : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
};

// The request head, up to the blank line.
std::optional<std::string> read_head(const Stream& stream) {
    std::string head;
    char buffer[4096];
    // The 65536 cap is checked before appending, so the head can reach up to 65536 plus one
    // 4096-byte read before the read is abandoned. Bytes after the blank line are dropped. For
    // "GET / HTTP/1.1\r\nHost: x\r\n\r\n" the result is "GET / HTTP/1.1\r\nHost: x".
    while (head.find("\r\n\r\n") == std::string::npos) {
        const long got = stream.read(buffer, sizeof buffer);
        if (got <= 0 || head.size() > 65536) {
            return std::nullopt;
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head.substr(0, head.find("\r\n\r\n"));
}

// The request line splits at its first and last space, so "GET /a b HTTP/1.1" gives method "GET"
// and target "/a b". Each later line runs from one CRLF to the next. A line without a colon is
// skipped, leading spaces are cut from the value, and repeated names are all kept in order.
TestRequest parse_head(const std::string& head) {
    TestRequest request;
    std::size_t at = head.find("\r\n");
    const std::string first = head.substr(0, at);
    const auto space = first.find(' ');
    request.method = first.substr(0, space);
    request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
    while (at != std::string::npos && at < head.size()) {
        const std::size_t next = head.find("\r\n", at + 2);
        const std::string line =
            head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        if (const auto colon = line.find(':'); colon != std::string::npos) {
            const auto value = line.find_first_not_of(' ', colon + 1);
            request.headers.emplace_back(line.substr(0, colon),
                                         value == std::string::npos ? "" : line.substr(value));
        }
        at = next;
    }
    return request;
}

// Case-insensitive and length-exact, so "Content-Length" matches "content-length" but not
// "Content-Len".
bool same_name(std::string_view left, std::string_view right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

// Every value of a matching header in the order received, duplicates included; empty when the
// header is absent.
std::vector<std::string> TestRequest::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) {
            found.push_back(value);
        }
    }
    return found;
}

// Only the first of several values is returned.
std::optional<std::string> TestRequest::header(std::string_view name) const {
    auto found = values(name);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

TestCertificates make_test_certificates() {
    Key authority_key(EVP_EC_gen("P-256"));
    Key server_key(EVP_EC_gen("P-256"));
    require(authority_key && server_key, "keys");
    auto authority = new_certificate(authority_key.get(), "Updater Test Authority", 1);
    X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get()));
    add_extension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(authority.get(), authority.get(), NID_subject_key_identifier, "hash");
    require(X509_sign(authority.get(), authority_key.get(), EVP_sha256()) > 0, "sign authority");

    auto server = new_certificate(server_key.get(), "localhost", 2);
    X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get()));
    add_extension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), authority.get(), NID_subject_alt_name,
                  "DNS:localhost,IP:127.0.0.1");
    add_extension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    add_extension(server.get(), authority.get(), NID_authority_key_identifier, "keyid");
    require(X509_sign(server.get(), authority_key.get(), EVP_sha256()) > 0, "sign server");
    return {pem_of(PEM_write_bio_X509, authority.get()), pem_of(PEM_write_bio_X509, server.get()),
            pem_of_key(server_key.get())};
}

// Holds the server TLS context; when it is null the server speaks plain HTTP, which url() and
// answer() both test.
struct TestHttpServer::Impl {
    Context tls;
};

// TLS setup and any throw from require happen before the listener and the thread exist, so a
// failed setup leaves no running thread to terminate the process. The context is complete before
// serve() starts, and answer() reads impl_->tls without the lock.
TestHttpServer::TestHttpServer(TestHandler handler, std::optional<TestCertificates> tls)
    : handler_(std::move(handler)), impl_(std::make_unique<Impl>()) {
    if (tls) {
        impl_->tls.reset(SSL_CTX_new(TLS_server_method()));
        Bio certificate_bio(BIO_new_mem_buf(tls->server_certificate_pem.data(),
                                            static_cast<int>(tls->server_certificate_pem.size())));
        Bio key_bio(BIO_new_mem_buf(tls->server_key_pem.data(),
                                    static_cast<int>(tls->server_key_pem.size())));
        Certificate certificate(
            PEM_read_bio_X509(certificate_bio.get(), nullptr, nullptr, nullptr));
        Key key(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
        require(certificate && key &&
                    SSL_CTX_use_certificate(impl_->tls.get(), certificate.get()) == 1 &&
                    SSL_CTX_use_PrivateKey(impl_->tls.get(), key.get()) == 1,
                "server context");
    }
    listener_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
}

// The acceptor is joined first, so connections_ stops growing before it is walked. Each connection
// thread then ends once its answer finishes; its reads are bounded by the 5-second timeout.
TestHttpServer::~TestHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    thread_.join();
    for (auto& connection : connections_) {
        connection.join();
    }
    ::close(listener_);
}

std::string TestHttpServer::url(std::string_view path) const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
           std::string(path);
}

// Returns a copy under the lock, because connection threads append to requests_ concurrently.
std::vector<TestRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// The lock is held only while adding a thread; each connection thread closes its own socket after
// answering.
void TestHttpServer::serve() {
    for (;;) {
        const int connection = accept_until(listener_, mutex_, stopping_);
        if (connection < 0) {
            return;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, connection] {
            answer(connection);
            ::close(connection);
        });
    }
}

// A failed TLS handshake returns before anything is recorded. The request is stored before the
// handler runs, so a test sees it even when the reply is cut short. The handler is called outside
// the lock and may run on several connections at once. Every reply carries "Connection: close", so
// the body may end at socket close when content_length is false.
void TestHttpServer::answer(int connection) {
    Session session;
    if (impl_->tls) {
        session.reset(SSL_new(impl_->tls.get()));
        SSL_set_fd(session.get(), connection);
        if (SSL_accept(session.get()) != 1) {
            return;  // the client refused the certificate, as some tests want
        }
    }
    const Stream stream{connection, session.get()};
    const auto head = read_head(stream);
    if (!head) {
        return;
    }
    const TestRequest request = parse_head(*head);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const TestReply reply = handler_(request);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
    }
    if (reply.content_length) {
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (!stream.write(out)) {
        return;
    }
    // The body goes out in ceil(size / chunks) pieces with `delay` before each. A 10-byte body in
    // 3 chunks gives part 4 and writes of 4, 4 and 2 bytes at offsets 0, 4 and 8. With an empty
    // body the loop still runs once because at == 0, so the delay applies, and it then stops
    // without writing.
    const std::size_t chunks = std::max<std::size_t>(reply.chunks, 1);
    const std::size_t part = (reply.body.size() + chunks - 1) / chunks;
    for (std::size_t at = 0; at < reply.body.size() || at == 0;
         at += std::max<std::size_t>(part, 1)) {
        std::this_thread::sleep_for(reply.delay);
        if (reply.body.empty() || !stream.write(std::string_view(reply.body).substr(at, part))) {
            break;
        }
    }
    // Sends the TLS close_notify before the socket is closed by the thread in serve().
    if (session) {
        SSL_shutdown(session.get());
    }
}

// Same setup as the server without TLS; the port is kernel-chosen and read back.
TestForwardProxy::TestForwardProxy() {
    listener_ = listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
}

// Same stop order as TestHttpServer: flag, acceptor, connection threads, then listener.
TestForwardProxy::~TestForwardProxy() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    thread_.join();
    for (auto& connection : connections_) {
        connection.join();
    }
    ::close(listener_);
}

// A plain http URL with no path, as the form of a proxy setting.
std::string TestForwardProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy of the recorded request lines under the lock.
std::vector<std::string> TestForwardProxy::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

void TestForwardProxy::serve() {
    for (;;) {
        const int client = accept_until(listener_, mutex_, stopping_);
        if (client < 0) {
            return;
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client] {
            tunnel(client);
            ::close(client);
        });
    }
}

void TestForwardProxy::tunnel(int client) {
    const Stream stream{client, nullptr};
    const auto head = read_head(stream);
    if (!head) {
        return;
    }
    const std::string line = head->substr(0, head->find("\r\n"));
    {
        std::lock_guard lock(mutex_);
        asked_.push_back(line);
    }
    const TestRequest request = parse_head(*head);
    const auto colon = request.target.rfind(':');
    if (request.method != "CONNECT" || colon == std::string::npos) {
        stream.write("HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // every test server is on loopback
    address.sin_port =
        htons(static_cast<std::uint16_t>(std::stoi(request.target.substr(colon + 1))));
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        stream.write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        ::close(upstream);
        return;
    }
    stream.write("HTTP/1.1 200 Connection established\r\n\r\n");
    // After the 200, bytes are relayed both ways until 5 seconds pass with no traffic, or either
    // end closes or fails. A short send also ends the tunnel. The client socket is closed by the
    // thread in serve().
    pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    char buffer[16384];
    while (::poll(ends, 2, 5000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR are included so that a closed end is read, returns 0 or an error
            // and ends the relay instead of being polled again.
            if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const long got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
            if (got <= 0 || ::send(ends[1 - i].fd, buffer, static_cast<std::size_t>(got),
                                   MSG_NOSIGNAL) != got) {
                ::close(upstream);
                return;
            }
        }
    }
    ::close(upstream);
}

}  // namespace velto::test
