// A notifier that keeps what it is asked to show, and knows the desktop entries a test installs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/api/notifier.hpp"

namespace velto::platform::headless {

class RecordingNotifier : public Notifier {
  public:
    bool show(const DesktopNotification& notification) override;
    bool has_desktop_entry(std::string_view id) override;

    // Test controls and records, from any thread.
    void install_desktop_entry(std::string id);
    void refuse_notifications(bool refuse) { refusing_ = refuse; }
    // While held, every show waits until the release, as on a service that hangs.
    void hold_shows();
    void release_shows();
    int held_shows() const;  // how many wait now
    std::vector<DesktopNotification> shown() const;
    int desktop_entry_lookups() const { return lookups_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    int held_ = 0;
    std::vector<DesktopNotification> shown_;
    std::set<std::string, std::less<>> entries_;
    std::atomic<bool> refusing_ = false;
    std::atomic<int> lookups_ = 0;
};

}  // namespace velto::platform::headless
