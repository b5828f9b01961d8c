// The accept loop every test server shares: connections to a loopback address, each served on
// a thread of its own. An accepted connection gives up after five seconds without data either
// way; destroying the server shuts the open ones down, so no client holds up a test's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velto::test {

// Where a server listens: 127.0.0.1 on a free port unless told otherwise.
struct ListenAddress {
    std::string address = "127.0.0.1";  // IPv4, dotted
    std::uint16_t port = 0;
};

class ConnectionServer {
  public:
    // Runs on a connection's own thread; the server closes the socket afterwards.
    using Serve = std::function<void(int connection)>;

    // Throws when the address cannot be taken (in use, or no address of this machine).
    ConnectionServer(Serve serve, ListenAddress where = {});
    ~ConnectionServer();
    ConnectionServer(const ConnectionServer&) = delete;
    ConnectionServer& operator=(const ConnectionServer&) = delete;

    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }

    // Waits `limit` unless the server is being destroyed; false when it is.
    bool pause(std::chrono::milliseconds limit) const;

  private:
    void accept_loop();
    void run(int connection);

    Serve serve_;
    std::string address_;
    int listener_ = -1;
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable stopped_;
    bool stopping_ = false;
    std::set<int> open_connections_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

}  // namespace velto::test
