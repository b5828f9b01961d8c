/*
 * Records launcher requests under one mutex, so tests on any thread can call and read them. Once
 * fail_with has stored a message, open and reveal return it and record nothing. The lists only
 * grow, and opened and revealed return copies taken under the lock.
 */
#include "platform/headless/recording_launcher.hpp"

namespace velto::platform::headless {

std::expected<void, std::string> RecordingLauncher::open(
    const std::string& target, const std::optional<std::string>& application) {
    std::lock_guard lock(mutex_);
    // The failure is checked before anything is appended, so a refused call leaves no trace in the
    // lists.
    if (failure_) {
        return std::unexpected(*failure_);
    }
    opened_.push_back(LaunchRecord{target, application});
    return {};
}

std::expected<void, std::string> RecordingLauncher::reveal(
    const std::vector<std::filesystem::path>& items) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return std::unexpected(*failure_);
    }
    revealed_.push_back(items);
    return {};
}

void RecordingLauncher::fail_with(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

std::vector<LaunchRecord> RecordingLauncher::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::vector<std::filesystem::path>> RecordingLauncher::revealed() const {
    std::lock_guard lock(mutex_);
    return revealed_;
}

}  // namespace velto::platform::headless
