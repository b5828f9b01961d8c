/*
 * Records notifications behind a gate that a test can close to stall show. hold_shows closes it;
 * each show then counts itself in held_ and blocks on released_ until release_shows reopens it and
 * wakes all waiters, and only then records the notification. Refusal is checked before the lock
 * and returns false without recording.
 */
#include "platform/headless/recording_notifier.hpp"

namespace velto::platform::headless {

bool RecordingNotifier::show(const DesktopNotification& notification) {
    if (refusing_) {
        return false;
    }
    std::unique_lock lock(mutex_);
    ++held_;
    // The predicate covers spurious wakeups and passes at once when nothing is held.
    released_.wait(lock, [this] { return !holding_; });
    --held_;
    shown_.push_back(notification);
    return true;
}

void RecordingNotifier::hold_shows() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void RecordingNotifier::release_shows() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    released_.notify_all();
}

int RecordingNotifier::held_shows() const {
    std::lock_guard lock(mutex_);
    return held_;
}

bool RecordingNotifier::has_desktop_entry(std::string_view id) {
    // Every lookup is counted, hit or miss, before the lock is taken.
    ++lookups_;
    std::lock_guard lock(mutex_);
    return entries_.contains(id);
}

void RecordingNotifier::install_desktop_entry(std::string id) {
    std::lock_guard lock(mutex_);
    entries_.insert(std::move(id));
}

std::vector<DesktopNotification> RecordingNotifier::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace velto::platform::headless
