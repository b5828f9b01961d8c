// A small HTTP server on the loopback address: serves one page and records the reports the
// page sends back with requests to /report?<text>.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velto::e2e {

class HttpTestServer {
  public:
    explicit HttpTestServer(std::string page);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    std::string url() const;
    // The next report not yet taken, percent-decoded.
    std::optional<std::string> next_report(std::chrono::milliseconds limit);

  private:
    void serve();
    void answer(int connection);

    std::string page_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> reports_;
    std::size_t taken_ = 0;
    std::thread thread_;
};

}  // namespace velto::e2e
