// The notification plug-in: desktop notifications for the page's notification interface.
#pragma once

#include "shell/builder/plugin.hpp"

namespace velto {

// Knows "notify", "is_permission_granted" and "request_permission", each run as a task; the
// group's other granted names are left to the dispatcher ("Command {} not found").
PluginInstance init_notification_plugin();

}  // namespace velto
