/*
 * Wraps an accepted socket as a byte stream, through an SSL session made from the given context
 * when there is one and with recv/send otherwise. healthy_ starts false and becomes true only when
 * handshake() succeeds, so handshake must come first. Any read returning 0 or less, or any failed
 * write, clears it, and the destructor then skips the TLS close.
 */
#include "connection_stream.hpp"

#include <sys/socket.h>

#include <openssl/err.h>

namespace velto::test {

ConnectionStream::ConnectionStream(int socket, SSL_CTX* tls)
    : socket_(socket), tls_(tls ? SSL_new(tls) : nullptr) {
    if (tls_) {
        SSL_set_fd(tls_.get(), socket_);
    }
}

ConnectionStream::~ConnectionStream() {
    if (tls_ && healthy_) {
        SSL_shutdown(tls_.get());
    }
    // A refused handshake or a client gone mid-answer leaves errors for this thread only.
    ERR_clear_error();
}

bool ConnectionStream::handshake() {
    healthy_ = !tls_ || SSL_accept(tls_.get()) == 1;
    return healthy_;
}

long ConnectionStream::read(char* buffer, std::size_t size) {
    const long count = tls_ ? SSL_read(tls_.get(), buffer, static_cast<int>(size))
                            : ::recv(socket_, buffer, size, 0);
    // A count of 0, the peer closing, also marks the stream unhealthy, so no close_notify is sent
    // to a peer that is gone.
    healthy_ = healthy_ && count > 0;
    return count;
}

bool ConnectionStream::write_all(std::string_view text) {
    while (!text.empty()) {
        const long written = tls_
                                 ? SSL_write(tls_.get(), text.data(), static_cast<int>(text.size()))
                                 : ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL);
        if (written <= 0) {
            healthy_ = false;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace velto::test
