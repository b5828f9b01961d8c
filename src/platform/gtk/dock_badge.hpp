// The dock badge on this desktop: a count published with the launcher-entry "Update" signal
// on the session bus. The last label is kept; without a session bus nothing is sent.
#pragma once

#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace velto::platform::gtk {

class DockBadge {
  public:
    explicit DockBadge(std::string application_uri)
        : application_uri_(std::move(application_uri)) {}
    ~DockBadge();
    DockBadge(const DockBadge&) = delete;
    DockBadge& operator=(const DockBadge&) = delete;

    void set_label(std::optional<std::string> label);
    const std::optional<std::string>& label() const { return label_; }

  private:
    GDBusConnection* bus();

    std::string application_uri_;
    std::optional<std::string> label_;
    GDBusConnection* connection_ = nullptr;
    bool looked_for_bus_ = false;
};

}  // namespace velto::platform::gtk
