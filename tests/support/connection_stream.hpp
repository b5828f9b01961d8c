// One accepted connection as a byte stream, in the clear or over TLS.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace velto::test {

class ConnectionStream {
  public:
    // Over TLS with a session of `tls` when given; the socket stays the caller's.
    ConnectionStream(int socket, SSL_CTX* tls);
    ~ConnectionStream();
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // The TLS handshake; true at once in the clear.
    bool handshake();
    // Up to `size` bytes; 0 or less when the connection ended, failed or timed out.
    long read(char* buffer, std::size_t size);
    bool write_all(std::string_view text);

  private:
    struct FreeSession {
        void operator()(SSL* session) const { SSL_free(session); }
    };

    int socket_;
    std::unique_ptr<SSL, FreeSession> tls_;
    // A TLS session may be closed politely only when nothing failed on it.
    bool healthy_ = false;
};

}  // namespace velto::test
