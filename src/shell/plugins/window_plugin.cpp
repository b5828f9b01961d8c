/*
 * Makes the built-in window plug-in: its name and the bridge's page script.
 */
#include "shell/builtin_plugins.hpp"

namespace velto {

PluginInstance init_window_plugin(const BridgeSeam& bridge) {
    PluginInstance plugin;
    plugin.name = "window";
    plugin.page_script = bridge.builtin_plugin_script("window");
    return plugin;
}

}  // namespace velto
