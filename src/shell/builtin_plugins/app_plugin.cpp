/*
 * Builds the "app" plug-in with a name and nothing else set.
 */
#include "shell/builtin_plugins/builtin_plugins.hpp"

namespace velto {

PluginInstance init_app_plugin() {
    PluginInstance plugin;
    plugin.name = "app";
    return plugin;
}

}  // namespace velto
