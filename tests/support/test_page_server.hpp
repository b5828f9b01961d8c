// Serves one page in the clear at every path of 127.0.0.1 and records the reports the page
// sends back with requests to /report?<text>.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "test_http_server.hpp"

namespace velto::test {

class TestPageServer {
  public:
    explicit TestPageServer(std::string page);

    // "http://127.0.0.1:<port>/".
    std::string url() const;
    // The next report not yet taken, percent-decoded.
    std::optional<std::string> next_report(std::chrono::milliseconds limit);

  private:
    TestReply answer(const TestRequest& request);

    const std::string page_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> reports_;
    std::size_t taken_ = 0;
    TestHttpServer server_;  // last: its threads use everything above
};

}  // namespace velto::test
