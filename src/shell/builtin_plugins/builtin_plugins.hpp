// The shell's own plug-ins, in the order run adds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/builder/plugin.hpp"

namespace velto {

inline constexpr std::string_view kChannelPluginName = "__VELTO_CHANNEL__";

PluginInstance init_path_plugin();
PluginInstance init_event_plugin();
PluginInstance init_window_plugin();
PluginInstance init_webview_plugin();
PluginInstance init_app_plugin();
PluginInstance init_resources_plugin();
PluginInstance init_image_plugin();
PluginInstance init_menu_plugin();
PluginInstance init_channel_plugin();

}  // namespace velto
