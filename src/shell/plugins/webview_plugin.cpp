/*
 * Makes the built-in webview plug-in: its name and the bridge's page script.
 */
#include "shell/builtin_plugins.hpp"

namespace velto {

PluginInstance init_webview_plugin(const BridgeSeam& bridge) {
    PluginInstance plugin;
    plugin.name = "webview";
    plugin.page_script = bridge.builtin_plugin_script("webview");
    return plugin;
}

}  // namespace velto
