// Where the plug-in's notifications wait to be shown. The shell's workers only put them here,
// which never waits; one thread of the delivery's own takes them oldest first and hands each
// to the desktop, which may wait on the bus, then pauses so that the desktop has taken it
// before the next comes. At most a fixed number wait: when one more comes, the oldest waiting
// is dropped unshown, so a burst ends with its newest notifications shown and a hung
// notification service holds nothing but this thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/api/notifier.hpp"

namespace velto {

class NotificationDelivery {
  public:
    // How many may wait; with the pause, the newest are shown within about 6.4 s of a burst.
    static constexpr std::size_t kBacklog = 64;
    // Long enough for the desktop to take a notification before the next one comes.
    static constexpr std::chrono::milliseconds kPause{100};

    // Hands one notification to the desktop; called on the delivery thread only.
    using Deliver = std::function<void(platform::DesktopNotification)>;

    explicit NotificationDelivery(Deliver deliver, std::size_t backlog = kBacklog,
                                  std::chrono::milliseconds pause = kPause);
    // Drops what waits and ends the thread once the delivery under way (if one is) has
    // returned; the pause after it is cut short.
    ~NotificationDelivery();
    NotificationDelivery(const NotificationDelivery&) = delete;
    NotificationDelivery& operator=(const NotificationDelivery&) = delete;

    // Never waits for the desktop. From any thread.
    void post(platform::DesktopNotification notification);

    // How many were dropped for the bound since the start.
    std::uint64_t dropped() const;

  private:
    void serve(const std::stop_token& stop);

    Deliver deliver_;
    std::size_t backlog_;
    std::chrono::milliseconds pause_;
    mutable std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<platform::DesktopNotification> waiting_;
    std::uint64_t dropped_ = 0;
    std::jthread thread_;  // last: it stops and is joined before the rest goes
};

}  // namespace velto
