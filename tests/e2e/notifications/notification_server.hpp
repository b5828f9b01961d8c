// A notification server of the test's own on the session bus: it owns
// "org.freedesktop.Notifications" and records every "Notify" call it gets.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::e2e {

struct ReceivedNotification {
    std::string application_name;
    std::string summary;
    std::string body;
    std::map<std::string, std::string> hints;  // the string-valued ones
};

class NotificationServer {
  public:
    // Throws std::runtime_error when the name cannot be had on the session bus.
    NotificationServer();
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    // Waits until at least `count` have come, or the limit has passed; what came by then.
    std::vector<ReceivedNotification> wait_for(std::size_t count, std::chrono::milliseconds limit);

    struct Bus;

  private:
    void record(ReceivedNotification notification);

    std::unique_ptr<Bus> bus_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ReceivedNotification> received_;
};

}  // namespace velto::e2e
