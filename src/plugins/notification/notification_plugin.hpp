// The notification plug-in: desktop notifications for the page's notification interface.
#pragma once

#include "shell/plugin.hpp"

namespace velto {

PluginInstance init_notification_plugin();

}  // namespace velto
