// Notifications through the desktop's notification service with libnotify. The library keeps
// global state and dispatches its bus signals in the main context it was first used from, so
// every call into it runs on one thread of our own with its own main context, never on the
// GTK main thread. That thread starts, and the library is loaded, with the first call: no
// page needs either before then.
// One call is there at a time: a caller waits a bounded time for the call before it, then for
// its own, so a service that hangs holds that thread and its callers, and no call queues up
// behind it unbounded. A body goes escaped to a service that advertises "body-markup" (it
// would read the text as markup), as written to any other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/api/notifier.hpp"
#include "platform/gtk/g_owned.hpp"
#include "platform/gtk/notify_library.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace velto::platform::gtk {

class LibnotifyNotifier : public Notifier {
  public:
    // How long a caller waits for the call before its own to end, and then for its own,
    // whatever the bus does meanwhile.
    static constexpr std::chrono::seconds kCallLimit{5};

    LibnotifyNotifier();
    ~LibnotifyNotifier() override;
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    bool show(const DesktopNotification& notification) override;
    bool has_desktop_entry(std::string_view id) override;

  private:
    // Runs `job` on the service thread, which it starts when none runs yet; false when it did
    // not answer true within the limits, or when the call before it still hangs (then `job`
    // is never run).
    bool ask_service_thread(std::function<bool()> job);
    void serve();

    // On the service thread.
    bool show_now(const DesktopNotification& wanted);
    bool parses_body_markup(const NotifyLibrary& notify);

    GOwned<GMainContext> context_;
    GOwned<GMainLoop> loop_;
    std::mutex mutex_;
    std::condition_variable call_ended_;
    bool call_under_way_ = false;  // posted to the service thread and not ended
    // Whether the service advertises "body-markup": asked once, and again after a show that
    // failed (the service may have gone, or been replaced). Service thread only.
    std::optional<bool> body_markup_;
    // Set once the service thread has loaded the library. Service thread only.
    const NotifyLibrary* notify_ = nullptr;
    // The process's shared bus connection, which the library takes too: held, so that it stays
    // the one told not to end the process when the bus goes. Service thread only.
    GOwned<GDBusConnection> bus_;
    std::once_flag started_;
    std::jthread thread_;
};

}  // namespace velto::platform::gtk
