/*
 * Tests NotificationDelivery, built from a show callback, a limit on waiting notifications and a
 * pause. post returns without waiting for the callback, even while a show hangs. Once the limit is
 * reached, the oldest waiting notifications are dropped and counted. Shows follow one another with
 * at least the pause between them, and ending the delivery discards what still waits without
 * sitting out the pause.
 */
#include "plugins/notification/notification_delivery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto {
namespace {

using namespace std::chrono_literals;

// Only the title varies; it carries the number so the order of shows can be read back.
platform::DesktopNotification titled(int number) {
    return {.application_name = "Quillmere", .title = std::to_string(number)};
}

// A desktop whose first show hangs until the test lets it go, as a hung service does.
struct HeldDesktop {
    // One mutex and condition variable guard both flags and the list, and every change notifies
    // all waiters, because three different conditions are waited on.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = true;
    bool first_taken = false;
    std::vector<std::string> shown;

    // The first call marks itself taken, wakes wait_first_taken and blocks until release; wait
    // gives up the mutex, so release can run meanwhile. Later calls append at once.
    void show(const platform::DesktopNotification& notification) {
        std::unique_lock lock(mutex);
        if (!first_taken) {
            first_taken = true;
            changed.notify_all();
            changed.wait(lock, [this] { return !holding; });
        }
        shown.push_back(notification.title);
        changed.notify_all();
    }
    void wait_first_taken() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return first_taken; });
    }
    void release() {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }
    // Waits at most 10 s and returns whatever was shown, so a short list fails the comparison
    // instead of hanging the test.
    std::vector<std::string> wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return shown.size() >= count; });
        return shown;
    }
};

// Limit 4 with no pause. Once the desktop has taken 0, it no longer waits; posts 1 to 10 overflow
// the four places, dropping 1 through 6 (six drops) and keeping 7 to 10, which follow 0 after
// release. The count must not change afterwards.
TEST(NotificationDelivery, PostNeverWaitsForTheDesktopAndTheOldestWaitingAreDropped) {
    HeldDesktop desktop;
    NotificationDelivery delivery([&desktop](auto notification) { desktop.show(notification); }, 4,
                                  0ms);
    delivery.post(titled(0));
    desktop.wait_first_taken();
    // The desktop hangs on 0: every post still returns, and only the newest four wait.
    for (int i = 1; i <= 10; ++i) {
        delivery.post(titled(i));
    }
    EXPECT_EQ(delivery.dropped(), 6u);
    desktop.release();
    EXPECT_EQ(desktop.wait_for(5), (std::vector<std::string>{"0", "7", "8", "9", "10"}));
    EXPECT_EQ(delivery.dropped(), 6u);
}

// Stamps are taken inside the callback. Polling stops after 500 tries of 5 ms, about 2.5 s, and
// the block then ends the delivery before times is read without the lock.
TEST(NotificationDelivery, OneAtATimeWithThePauseBetween) {
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> times;
    {
        NotificationDelivery delivery(
            [&](auto) {
                std::lock_guard lock(mutex);
                times.push_back(std::chrono::steady_clock::now());
            },
            8, 30ms);
        for (int i = 0; i < 3; ++i) {
            delivery.post(titled(i));
        }
        for (int tries = 0; tries < 500; ++tries) {
            std::this_thread::sleep_for(5ms);
            std::lock_guard lock(mutex);
            if (times.size() == 3) {
                break;
            }
        }
    }
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GE(times[1] - times[0], 30ms);
    EXPECT_GE(times[2] - times[1], 30ms);
}

// With a 60 s pause, 1 is still waiting once 0 has been delivered. Ending the scope must drop it
// and return well within the pause, checked against 30 s.
TEST(NotificationDelivery, TheEndDropsWhatWaitsAndCutsThePauseShort) {
    std::atomic<int> delivered = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        NotificationDelivery delivery([&](auto) { ++delivered; }, 8, 60s);
        delivery.post(titled(0));
        delivery.post(titled(1));
        while (delivered == 0) {
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_EQ(delivered, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

}  // namespace
}  // namespace velto
