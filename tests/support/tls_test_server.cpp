/*
 * Runs a self-contained HTTP server, optionally over TLS, with its own listener and one thread per
 * connection. The constructor binds, reads back the port and starts accept_loop, which polls the
 * listener, accepts clients and starts a worker running serve for each. serve sets socket
 * time-outs, reads one request through Stream, records it, calls the handler, waits out the
 * response's delay and writes the whole reply with Connection: close. mutex_ guards requests_,
 * open_connections_, workers_ and stopping_, and changed_ signals both new requests and stopping.
 * The destructor sets stopping_, shuts down open sockets and joins every thread.
 */
#include "tls_test_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quillmere::test {

namespace {

// Largest head read_request buffers before giving up.
constexpr std::size_t kMaxHead = 64 * 1024;
// Receive and send time-out on each accepted socket, so a silent client frees its worker within 10
// seconds.
constexpr int kSocketTimeoutSeconds = 10;

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Standard reason phrase for common statuses, and "Status" for any other.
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
    for (const Reason& reason : kReasons) {
        if (reason.status == status) {
            return reason.text;
        }
    }
    return "Status";
}

// One accepted connection, in the clear or over TLS.
class Stream {
  public:
    // The stream owns `tls` and frees it. The socket stays owned by serve, which closes it after
    // the stream is gone.
    Stream(int socket, SSL* tls) : socket_(socket), tls_(tls) {}
    ~Stream() {
        if (tls_) {
            // SSL_shutdown sends the TLS close notice before the SSL object is freed.
            SSL_shutdown(tls_);
            SSL_free(tls_);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Plain connections need no handshake. SSL_accept returns 1 only when the TLS handshake
    // completed.
    bool handshake() { return !tls_ || SSL_accept(tls_) == 1; }

    // Returns what SSL_read or recv return: the byte count, or 0 or less on close, error or
    // time-out.
    long read(char* buffer, std::size_t size) {
        if (tls_) {
            return SSL_read(tls_, buffer, static_cast<int>(size));
        }
        return ::recv(socket_, buffer, size, 0);
    }

    // Keeps writing until all bytes are out, since one write may take only part. Returns false on
    // the first write that fails.
    bool write_all(std::string_view text) {
        while (!text.empty()) {
            // MSG_NOSIGNAL stops a plain send to a closed peer from raising SIGPIPE. SSL_write has
            // no such flag, hence the SIGPIPE setting in the constructor.
            const long written = tls_ ? SSL_write(tls_, text.data(), static_cast<int>(text.size()))
                                      : ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL);
            if (written <= 0) {
                return false;
            }
            text.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

  private:
    int socket_;
    SSL* tls_;
};

// The request line must hold two spaces. Fields without a colon are skipped and values are
// trimmed.
std::optional<TestRequest> parse_head(std::string_view head) {
    TestRequest request;
    const auto line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const auto first_space = line.find(' ');
    const auto second_space = line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos) {
        return std::nullopt;
    }
    request.method = std::string(line.substr(0, first_space));
    request.target = std::string(line.substr(first_space + 1, second_space - first_space - 1));
    std::size_t position = line_end + 2;
    while (position < head.size()) {
        const auto end = head.find("\r\n", position);
        const std::string_view field = head.substr(position, end - position);
        const auto colon = field.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(field.substr(0, colon)),
                                         trim(field.substr(colon + 1)));
        }
        if (end == std::string_view::npos) {
            break;
        }
        position = end + 2;
    }
    return request;
}

// Reads one request: the head, then a body of Content-Length bytes.
std::optional<TestRequest> read_request(Stream& stream) {
    std::string received;
    char buffer[16 * 1024];
    std::size_t head_end = std::string::npos;
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
        const long count = stream.read(buffer, sizeof buffer);
        if (count <= 0 || received.size() > kMaxHead) {
            return std::nullopt;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    // head_end + 2 keeps the final field's CRLF for parse_head.
    auto request = parse_head(std::string_view(received).substr(0, head_end + 2));
    if (!request) {
        return std::nullopt;
    }
    // A missing Content-Length means an empty body.
    const std::size_t length = std::stoul(request->header("Content-Length").value_or("0"));
    request->body = received.substr(head_end + 4);
    while (request->body.size() < length) {
        const long count = stream.read(buffer, sizeof buffer);
        if (count <= 0) {
            return std::nullopt;
        }
        request->body.append(buffer, static_cast<std::size_t>(count));
    }
    // Bytes beyond Content-Length are dropped.
    request->body.resize(length);
    return request;
}

// The whole reply as one string. Content-Length always states the body size, HEAD included, though
// for HEAD the body itself is left out.
std::string response_text(const TestResponse& response, bool head_only) {
    std::string text =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reason_for(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        text += name + ": " + value + "\r\n";
    }
    text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    if (!head_only) {
        text += response.body;
    }
    return text;
}

}  // namespace

// Returns the first header of that name, compared without regard to case.
std::optional<std::string> TestRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

// Owns the SSL_CTX shared by every connection, loaded with the authority's server certificate and
// key.
struct TlsTestServer::Tls {
    explicit Tls(const TestAuthority& authority) : context(SSL_CTX_new(TLS_server_method())) {
        if (!context) {
            throw std::runtime_error("TLS test server: no context");
        }
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        BIO* certificate_bio = BIO_new_mem_buf(authority.certificate_pem.data(),
                                               static_cast<int>(authority.certificate_pem.size()));
        X509* certificate = PEM_read_bio_X509(certificate_bio, nullptr, nullptr, nullptr);
        // The memory BIOs and the local certificate and key are freed whether loading worked or
        // not; the context keeps its own references to what it took.
        BIO_free(certificate_bio);
        BIO* key_bio = BIO_new_mem_buf(authority.private_key_pem.data(),
                                       static_cast<int>(authority.private_key_pem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
        BIO_free(key_bio);
        const bool loaded = certificate && key &&
                            SSL_CTX_use_certificate(context, certificate) == 1 &&
                            SSL_CTX_use_PrivateKey(context, key) == 1;
        X509_free(certificate);
        EVP_PKEY_free(key);
        if (!loaded) {
            // A throwing constructor never runs the destructor, so the context is freed here.
            SSL_CTX_free(context);
            throw std::runtime_error("TLS test server: the certificate does not load");
        }
    }
    ~Tls() { SSL_CTX_free(context); }
    // Copies are deleted because each copy would free the same context in its destructor.
    Tls(const Tls&) = delete;
    Tls& operator=(const Tls&) = delete;

    SSL_CTX* context;
};

// tls_ is built first, so a bad certificate throws before any socket is opened.
TlsTestServer::TlsTestServer(TestHandler handler, std::optional<TestAuthority> authority,
                             ListenAddress where)
    : handler_(std::move(handler)),
      tls_(authority ? std::make_unique<Tls>(*authority) : nullptr),
      address_(std::move(where.address)) {
    // A client that hangs up while TLS writes would otherwise end the whole test process.
    std::signal(SIGPIPE, SIG_IGN);
    // where.address must be a dotted IPv4 address for inet_pton. A port of 0 lets the kernel
    // choose, and getsockname reads the chosen port back below.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(where.port);
    if (listener_ < 0 || ::inet_pton(AF_INET, address_.c_str(), &address.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 128) != 0) {
        if (listener_ >= 0) {
            ::close(listener_);
        }
        throw std::runtime_error("TLS test server: cannot listen on " + address_ + ":" +
                                 std::to_string(where.port));
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The acceptor starts last, once the socket is listening and port_ is known.
    acceptor_ = std::thread([this] { accept_loop(); });
}

// stopping_ is set and the sockets are shut down under one lock. accept_loop checks stopping_
// under the same lock, so it cannot start a worker the loop below would miss.
TlsTestServer::~TlsTestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes workers blocked on a client that never finishes its request.
        for (const int connection : open_connections_) {
            ::shutdown(connection, SHUT_RDWR);
        }
    }
    // Wakes workers waiting out a reply delay, so they return without writing.
    changed_.notify_all();
    // The acceptor is joined before the workers, so workers_ no longer grows while it is walked
    // without the lock.
    acceptor_.join();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    ::close(listener_);
}

std::string TlsTestServer::origin() const {
    return origin_for_host(address_);
}

// Uses the port read back at construction, so it is right even when port 0 was asked for.
std::string TlsTestServer::origin_for_host(std::string_view host) const {
    return std::string(tls_ ? "https://" : "http://") + std::string(host) + ":" +
           std::to_string(port_);
}

std::vector<TestRequest> TlsTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// changed_ is also notified on stop; the predicate keeps waiting until `count` requests have
// arrived or `limit` passes.
bool TlsTestServer::wait_for_requests(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

// Polls with a 50 ms time-out, so stopping_ is seen within about 50 ms even with no clients.
// stopping_ is checked before accepting, so a pending connection is left unaccepted once stopping.
void TlsTestServer::accept_loop() {
    for (;;) {
        pollfd waiting{listener_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, 50);
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        if (ready <= 0) {
            continue;
        }
        // Accepting and recording happen under mutex_, so the destructor sees every open
        // connection; a failed accept is skipped. Worker threads stay in workers_ until the
        // destructor joins them.
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        open_connections_.insert(connection);
        workers_.emplace_back([this, connection] { serve(connection); });
    }
}

void TlsTestServer::serve(int connection) {
    const timeval timeout{kSocketTimeoutSeconds, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Each connection gets its own SSL object from the shared context.
    SSL* tls = nullptr;
    if (tls_) {
        tls = SSL_new(tls_->context);
        SSL_set_fd(tls, connection);
    }
    {
        // The inner scope ends the Stream, and with it any TLS shutdown, before the socket is
        // closed.
        Stream stream(connection, tls);
        if (stream.handshake()) {
            if (auto request = read_request(stream)) {
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(*request);
                }
                // Waiters are woken outside the lock, and the handler runs unlocked, so a slow
                // handler holds nobody up.
                changed_.notify_all();
                const TestResponse response = handler_(*request);
                std::unique_lock lock(mutex_);
                // Waits out response.delay but returns at once when the server is stopping, in
                // which case nothing is written. A zero delay checks stopping_ once and goes on.
                const bool stopped =
                    changed_.wait_for(lock, response.delay, [this] { return stopping_; });
                lock.unlock();
                if (!stopped) {
                    stream.write_all(response_text(response, request->method == "HEAD"));
                }
            }
        }
        // Clears this thread's OpenSSL error queue after any failed handshake, read or write.
        ERR_clear_error();
    }
    // The descriptor leaves open_connections_ and is closed under the lock. The destructor
    // therefore cannot shut down a number that accept4 has just handed to a new connection.
    std::lock_guard lock(mutex_);
    open_connections_.erase(connection);
    ::close(connection);
}

}  // namespace quillmere::test
