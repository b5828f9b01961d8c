// One client per user: the first start registers the application identifier on the session
// bus and answers later starts there; a later start finds it taken, asks the running client to
// come to the front and ends. Without a session bus every start runs on its own.
#pragma once

#include <functional>
#include <string>

#include "platform/gtk/g_owned.hpp"

typedef struct _GApplication GApplication;

namespace velto::platform::gtk {

class DesktopInstance {
  public:
    // Main thread, before anything of the client is built. Waits for the bus's answer.
    explicit DesktopInstance(const std::string& application_id);
    ~DesktopInstance();
    DesktopInstance(const DesktopInstance&) = delete;
    DesktopInstance& operator=(const DesktopInstance&) = delete;

    // Another process of the same user holds the identifier.
    bool runs_elsewhere() const;
    // Asks that process to come to the front; returns once the request is on its way.
    void activate_elsewhere();
    // Runs `present` on the main thread for each later start; it must not throw.
    void on_activated(std::function<void()> present);

  private:
    static void activated(GApplication*, void* self);

    GOwned<GApplication> application_;
    std::function<void()> present_;
};

}  // namespace velto::platform::gtk
