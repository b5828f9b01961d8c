#include "test_forward_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <optional>

#include "connection_stream.hpp"
#include "test_request.hpp"

namespace velto::test {

namespace {

// How long relay waits with no data from either end before giving up on the tunnel.
constexpr int kTunnelIdleMilliseconds = 5000;

// The port of a CONNECT target "<host>:<port>"; every test server is on loopback.
std::optional<std::uint16_t> tunnel_port(const TestRequest& request) {
    // rfind takes the last colon, so "example.test:443" gives 443; the host part is never read.
    const auto colon = request.target.rfind(':');
    std::uint16_t port = 0;
    if (request.method != "CONNECT" || colon == std::string::npos) {
        return std::nullopt;
    }
    const char* end = request.target.data() + request.target.size();
    const auto [stop, error] = std::from_chars(request.target.data() + colon + 1, end, port);
    // Rejects text after the number and values over 65535: "a:44x" stops early and "a:70000" is
    // out of range, so both give no port.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return port;
}

// Returns a connected socket, or -1 when socket or connect fails; the caller must close the
// result.
int connect_to_loopback(std::uint16_t port) {
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (upstream >= 0 &&
        ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(upstream);
        return -1;
    }
    return upstream;
}

// Copies each way until either end closes or both stay quiet for a while.
void relay(int client, int upstream) {
    // POLLHUP and POLLERR are handled like data: the recv that follows returns 0 or an error,
    // which ends the relay.
    pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    char buffer[16384];
    while (::poll(ends, 2, kTunnelIdleMilliseconds) > 0) {
        for (int i = 0; i < 2; ++i) {
            if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            const long got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
            // A closed end, a failed recv, or a send that moves fewer bytes than were read all
            // stop the relay. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
            if (got <= 0 || ::send(ends[1 - i].fd, buffer, static_cast<std::size_t>(got),
                                   MSG_NOSIGNAL) != got) {
                return;
            }
        }
    }
}

}  // namespace

// connections_ is declared last, so every member the callback touches is built before the first
// client can arrive.
TestForwardProxy::TestForwardProxy(std::optional<std::uint16_t> every_tunnel_to)
    : every_tunnel_to_(every_tunnel_to), connections_([this](int client) { tunnel(client); }) {}

std::string TestForwardProxy::url() const {
    return "http://" + connections_.address() + ":" + std::to_string(connections_.port());
}

std::vector<std::string> TestForwardProxy::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

void TestForwardProxy::tunnel(int client) {
    ConnectionStream stream(client, nullptr);
    const auto request = read_request(stream);
    if (!request) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Every request line is recorded, including those refused below, so tests can check what
        // the client asked for.
        asked_.push_back(request->line);
    }
    const auto port = tunnel_port(*request);
    if (!port) {
        stream.write_all("HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // If the loopback connection fails, the client gets a 502.
    const int upstream = connect_to_loopback(every_tunnel_to_.value_or(*port));
    if (upstream < 0) {
        stream.write_all("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Bytes are relayed only after the 200 line is fully sent. upstream is closed on each path
    // that opened it.
    if (stream.write_all("HTTP/1.1 200 Connection established\r\n\r\n")) {
        relay(client, upstream);
    }
    ::close(upstream);
}

}  // namespace velto::test
