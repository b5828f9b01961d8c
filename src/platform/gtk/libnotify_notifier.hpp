// Notifications through the desktop's notification service with libnotify. The library keeps
// global state and dispatches its bus signals in the main context it was first used from, so
// every call into it runs on one thread of our own with its own main context, never on the
// GTK main thread; callers wait for it a bounded time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/api/notifier.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

class LibnotifyNotifier : public Notifier {
  public:
    // How long a caller waits for the service thread, whatever the bus does meanwhile.
    static constexpr std::chrono::seconds kCallLimit{5};

    LibnotifyNotifier();
    ~LibnotifyNotifier() override;
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    bool show(const DesktopNotification& notification) override;
    bool has_desktop_entry(std::string_view id) override;

  private:
    // Runs `job` on the service thread; false when it did not answer true within the limit.
    bool ask_service_thread(std::function<bool()> job);
    void serve();

    GOwned<GMainContext> context_;
    GOwned<GMainLoop> loop_;
    std::atomic<bool> stalled_ = false;
    std::jthread thread_;
};

}  // namespace velto::platform::gtk
