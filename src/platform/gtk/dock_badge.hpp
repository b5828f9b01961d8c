// The dock badge on this desktop: a count published with the launcher-entry "Update" signal
// on the session bus. The last label is kept; without a session bus nothing is sent.
// Everything runs on the main thread, and none of it waits for the bus: connecting happens
// on GIO's threads, and while a signal is on its way newer labels wait for it, so a slow bus
// gets the last label, not a queue of every one.
#pragma once

#include <optional>
#include <string>

#include "platform/gtk/g_owned.hpp"

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;

namespace velto::platform::gtk {

class DockBadge {
  public:
    explicit DockBadge(std::string application_uri);
    ~DockBadge();
    DockBadge(const DockBadge&) = delete;
    DockBadge& operator=(const DockBadge&) = delete;

    void set_label(std::optional<std::string> label);
    const std::optional<std::string>& label() const { return label_; }

  private:
    enum class Bus { not_asked, connecting, connected, absent };

    static void on_connected(GObject*, GAsyncResult* result, void* self);
    static void on_flushed(GObject* connection, GAsyncResult* result, void* self);
    void connect();
    void publish();

    std::string application_uri_;
    std::optional<std::string> label_;
    GOwned<GCancellable> cancellable_;
    GOwned<GDBusConnection> connection_;
    Bus bus_ = Bus::not_asked;
    bool sending_ = false;  // a signal is not written out yet
    bool unsent_ = false;   // the label changed since the last signal
};

}  // namespace velto::platform::gtk
