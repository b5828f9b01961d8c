// What the notification plug-in asks of the desktop: showing one notification, and whether a
// desktop entry of the application is installed. Every member may be called from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velto::platform {

// The desktop's own sound for notifications.
struct DefaultSound {
    bool operator==(const DefaultSound&) const = default;
};
// No sound, the default one, or a sound of the desktop's sound theme by name.
using NotificationSound = std::variant<std::monostate, DefaultSound, std::string>;

struct DesktopNotification {
    std::string application_name;  // shown as the sender when no desktop entry names it
    // The installed desktop entry (its id without ".desktop") the desktop attributes it to.
    std::optional<std::string> desktop_entry;
    std::string title;
    std::string body;
    NotificationSound sound;

    bool operator==(const DesktopNotification&) const = default;
};

class Notifier {
  public:
    virtual ~Notifier() = default;

    // Hands the notification to the desktop's notification service. Waits a bounded time;
    // false when no service took it then (none running, none reachable, or it refused).
    virtual bool show(const DesktopNotification& notification) = 0;

    // True when a desktop entry "<id>.desktop" is installed for the user or the system.
    virtual bool has_desktop_entry(std::string_view id) = 0;
};

}  // namespace velto::platform
