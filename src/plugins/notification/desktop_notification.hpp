// The desktop notification made from a page's options: only the title, body and sound count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/api/notifier.hpp"
#include "plugins/notification/notification_options.hpp"

namespace velto {

// The sound name that asks for the desktop's default sound.
inline constexpr std::string_view kDefaultSoundName = "NSUserNotificationDefaultSoundName";

// No sound for none or the empty text, the default one by its name, else the named sound.
platform::NotificationSound notification_sound(const std::optional<std::string>& sound);

// Titled with the product name when the page gave no title.
platform::DesktopNotification desktop_notification(const NotificationOptions& options,
                                                   std::string_view product_name,
                                                   std::optional<std::string> desktop_entry);

}  // namespace velto
