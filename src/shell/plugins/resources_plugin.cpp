/*
 * Makes the built-in resources plug-in, which carries only its name.
 */
#include "shell/builtin_plugins.hpp"

namespace velto {

PluginInstance init_resources_plugin() {
    PluginInstance plugin;
    plugin.name = "resources";
    return plugin;
}

}  // namespace velto
