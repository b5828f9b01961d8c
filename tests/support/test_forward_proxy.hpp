// An http forward proxy on 127.0.0.1 that only tunnels (CONNECT) to loopback ports and
// records the request lines it was sent.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "connection_server.hpp"

namespace velto::test {

class TestForwardProxy {
  public:
    TestForwardProxy();
    TestForwardProxy(const TestForwardProxy&) = delete;
    TestForwardProxy& operator=(const TestForwardProxy&) = delete;

    std::string url() const;
    std::vector<std::string> asked() const;

  private:
    void tunnel(int client);

    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
    ConnectionServer connections_;  // last: its threads use everything above
};

}  // namespace velto::test
