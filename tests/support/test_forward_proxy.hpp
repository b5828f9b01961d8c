// An http forward proxy on 127.0.0.1 that only tunnels (CONNECT) to loopback ports and
// records the request lines it was sent. Given a port, it tunnels every host to that one, so
// that pages of any host name on its default port come from one test server.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection_server.hpp"

namespace velto::test {

class TestForwardProxy {
  public:
    explicit TestForwardProxy(std::optional<std::uint16_t> every_tunnel_to = std::nullopt);
    TestForwardProxy(const TestForwardProxy&) = delete;
    TestForwardProxy& operator=(const TestForwardProxy&) = delete;

    std::string url() const;
    std::vector<std::string> asked() const;

  private:
    void tunnel(int client);

    const std::optional<std::uint16_t> every_tunnel_to_;
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
    ConnectionServer connections_;  // last: its threads use everything above
};

}  // namespace velto::test
