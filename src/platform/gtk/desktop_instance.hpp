// One client per user: the first start owns the application identifier on the session bus and
// answers later starts there; a later start finds it owned, asks the owner to come to the front
// and ends. Without a session bus, or with one that does not answer in time, every start runs
// on its own (the website-data lock keeps a second one off the first one's data); one that does
// not answer in time is dropped for the whole process, which would otherwise wait for it later.
//
// The connection is the process's shared session-bus connection, which the notifier's library
// and the toolkit take too: held here for the whole run, so that it stays the one they get, and
// told not to end the process when the bus goes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/gtk/g_owned.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace velto::platform::gtk {

class DesktopInstance {
  public:
    // Connecting and asking for the name: a live bus answers in milliseconds; past this the
    // first window would wait for the desktop, not for the client.
    static constexpr std::chrono::milliseconds kRegistrationBound{1500};
    // The owner's answer comes from its main loop, which may still be building its first
    // window on a busy machine; a client that has not answered by then is taken for stopped.
    static constexpr std::chrono::milliseconds kHandOverBound{3000};

    // Main thread, before anything of the client is built: waits for the bus at most
    // kRegistrationBound.
    explicit DesktopInstance(const std::string& application_id);
    ~DesktopInstance();
    DesktopInstance(const DesktopInstance&) = delete;
    DesktopInstance& operator=(const DesktopInstance&) = delete;

    // Another process on the bus holds the identifier.
    bool runs_elsewhere() const { return elsewhere_; }
    // Asks that process to come to the front: true once it has answered, within
    // kHandOverBound.
    bool activate_elsewhere();
    // Runs `present` on the main thread for each later start; it must not throw.
    void on_activated(std::function<void()> present);

  private:
    void claim(const std::string& application_id);
    void run_without_bus();
    void forget_object();
    static void closed(GDBusConnection*, int, void*, void*);

    GOwned<GDBusConnection> bus_;
    std::string name_;
    std::string object_path_;
    unsigned object_ = 0;  // the exported interface, while the name is ours
    bool elsewhere_ = false;
    std::function<void()> present_;
};

}  // namespace velto::platform::gtk
