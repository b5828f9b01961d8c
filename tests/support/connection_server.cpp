/*
 * Listens on a given IPv4 address and port, or on a free port when the port is 0. An acceptor
 * thread runs the supplied Serve callback for each connection on a worker thread of its own. The
 * stop flag, the set of open sockets and the worker list share one mutex. The condition variable
 * lets pause() return as soon as destruction begins. The destructor shuts down open sockets, wakes
 * pauses, joins the acceptor and then the workers, and closes the listener last.
 */
#include "connection_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace velto::test {

namespace {

// Applied as both the receive and the send timeout of each accepted socket.
constexpr timeval kIdleLimit{5, 0};
constexpr int kStopCheckMilliseconds = 20;

// `port` is in and out: 0 asks the kernel for a free port, and getsockname writes back the one
// bound. inet_pton rejects anything but a dotted IPv4 address. On any failure the socket is closed
// before the throw.
int listen_on(const std::string& where, std::uint16_t& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // A fixed port is taken again by the next test while the closed connections of the one
    // before still wait out their TIME_WAIT on it.
    constexpr int reuse = 1;
    if (listener < 0 ||
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::inet_pton(AF_INET, where.c_str(), &address.sin_addr) != 1 ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) {
            ::close(listener);
        }
        throw std::runtime_error("test server: cannot listen on " + where + ":" +
                                 std::to_string(port));
    }
    port = ntohs(address.sin_port);
    return listener;
}

}  // namespace

ConnectionServer::ConnectionServer(Serve serve, ListenAddress where)
    : serve_(std::move(serve)), address_(std::move(where.address)), port_(where.port) {
    // A client that hangs up while TLS writes would otherwise end the whole test process.
    std::signal(SIGPIPE, SIG_IGN);
    listener_ = listen_on(address_, port_);
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The flag is set and the open sockets are shut down under one lock. accept_loop checks the flag
// under the same lock before it accepts, so no connection can be added after this pass.
ConnectionServer::~ConnectionServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Wakes workers blocked on a client that never finishes its request.
        for (const int connection : open_connections_) {
            ::shutdown(connection, SHUT_RDWR);
        }
    }
    stopped_.notify_all();
    acceptor_.join();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    ::close(listener_);
}

// Returns true after the full `limit`, and false as soon as destruction sets stopping_, so a
// handler can end a deliberate stall early.
bool ConnectionServer::pause(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, limit, [this] { return stopping_; });
}

// The poll runs outside the lock so the destructor can take the mutex. The flag is checked after
// every poll, at most 20 ms apart.
void ConnectionServer::accept_loop() {
    for (;;) {
        pollfd waiting{listener_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kStopCheckMilliseconds);
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        if (ready <= 0) {
            continue;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        open_connections_.insert(connection);
        workers_.emplace_back([this, connection] { run(connection); });
    }
}

// The descriptor is erased from the set before it is closed, both under the lock, so the
// destructor never shuts down a number the system may already have handed to another socket.
void ConnectionServer::run(int connection) {
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &kIdleLimit, sizeof kIdleLimit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &kIdleLimit, sizeof kIdleLimit);
    serve_(connection);
    std::lock_guard lock(mutex_);
    open_connections_.erase(connection);
    ::close(connection);
}

}  // namespace velto::test
