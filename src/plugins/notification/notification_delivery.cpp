#include "plugins/notification/notification_delivery.hpp"

#include <pthread.h>

namespace velto {

NotificationDelivery::NotificationDelivery(Deliver deliver, std::size_t backlog,
                                           std::chrono::milliseconds pause)
    : deliver_(std::move(deliver)), backlog_(backlog == 0 ? 1 : backlog), pause_(pause) {
    thread_ = std::jthread([this](const std::stop_token& stop) {
        pthread_setname_np(pthread_self(), "velto-notify");
        serve(stop);
    });
}

NotificationDelivery::~NotificationDelivery() {
    thread_.request_stop();
    // The thread waits on ready_ with the stop token, so the request wakes it; the join is
    // jthread's own.
}

void NotificationDelivery::post(platform::DesktopNotification notification) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= backlog_) {
            waiting_.pop_front();
            ++dropped_;
        }
        waiting_.push_back(std::move(notification));
    }
    ready_.notify_one();
}

std::uint64_t NotificationDelivery::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void NotificationDelivery::serve(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (ready_.wait(lock, stop, [this] { return !waiting_.empty(); })) {
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        try {
            deliver_(std::move(next));
        } catch (...) {
            // Not shown; the page had its answer when it was posted.
        }
        lock.lock();
        // Whatever comes meanwhile waits; only a stop request ends the pause early.
        ready_.wait_for(lock, stop, pause_, [] { return false; });
        if (stop.stop_requested()) {
            return;
        }
    }
}

}  // namespace velto
