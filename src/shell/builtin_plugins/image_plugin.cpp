/*
 * Builds the "image" plug-in with a name and nothing else set.
 */
#include "shell/builtin_plugins/builtin_plugins.hpp"

namespace velto {

PluginInstance init_image_plugin() {
    PluginInstance plugin;
    plugin.name = "image";
    return plugin;
}

}  // namespace velto
