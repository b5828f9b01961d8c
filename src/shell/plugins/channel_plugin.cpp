/*
 * Makes the built-in channel plug-in: its name and the channel command handler, without a page
 * script.
 */
#include "shell/bridge/bridge_wiring.hpp"
#include "shell/builtin_plugins.hpp"

namespace velto {

PluginInstance init_channel_plugin() {
    PluginInstance plugin;
    plugin.name = std::string(kChannelPluginName);
    plugin.command_handler = channel_plugin_command;
    return plugin;
}

}  // namespace velto
