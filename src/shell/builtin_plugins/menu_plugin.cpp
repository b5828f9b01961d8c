/*
 * Builds the "menu" plug-in with a name and nothing else set.
 */
#include "shell/builtin_plugins/builtin_plugins.hpp"

namespace velto {

PluginInstance init_menu_plugin() {
    PluginInstance plugin;
    plugin.name = "menu";
    return plugin;
}

}  // namespace velto
