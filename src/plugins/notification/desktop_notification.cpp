/*
 * Turns a page's notification options into the platform's desktop notification. The title falls
 * back to the product name and the body to the empty text, and the optional sound name is mapped
 * onto the platform's sound variant.
 */
#include "plugins/notification/desktop_notification.hpp"

namespace velto {

platform::NotificationSound notification_sound(const std::optional<std::string>& sound) {
    if (!sound || sound->empty()) {
        return std::monostate{};
    }
    if (*sound == kDefaultSoundName) {
        return platform::DefaultSound{};
    }
    // Any other non-empty name is passed on unchanged as the named sound.
    return *sound;
}

platform::DesktopNotification desktop_notification(const NotificationOptions& options,
                                                   std::string_view product_name,
                                                   std::optional<std::string> desktop_entry) {
    return {
        .application_name = std::string(product_name),
        .desktop_entry = std::move(desktop_entry),
        .title = options.title.value_or(std::string(product_name)),
        .body = options.body.value_or(""),
        .sound = notification_sound(options.sound),
    };
}

}  // namespace velto
