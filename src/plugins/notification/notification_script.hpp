// The page script that replaces window.Notification, embedded from notification_script.js.
#pragma once

#include <string>

namespace velto {

// Rendered for this desktop: the permission is asked of the native side.
std::string render_notification_script();

}  // namespace velto
