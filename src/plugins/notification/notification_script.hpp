// The page script that replaces window.Notification, embedded from notification_script.js.
#pragma once

#include <string>
#include <string_view>

namespace velto {

namespace script_source {
extern const std::string_view notification_script;
}  // namespace script_source

// Rendered for this desktop: the permission is asked of the native side.
std::string render_notification_script();

}  // namespace velto
