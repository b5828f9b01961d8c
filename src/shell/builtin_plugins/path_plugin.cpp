#include "shell/builtin_plugins/builtin_plugins.hpp"

namespace velto {

PluginInstance init_path_plugin(const BridgeSeam& bridge) {
    PluginInstance plugin;
    plugin.name = "path";
    plugin.page_script = bridge.builtin_plugin_script("path");
    return plugin;
}

}  // namespace velto
