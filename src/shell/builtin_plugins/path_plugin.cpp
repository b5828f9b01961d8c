/*
 * Builds the "path" plug-in with its name and built-in page script only, with no setup, handler or
 * hooks.
 */
#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/scripts/page_scripts.hpp"

namespace velto {

PluginInstance init_path_plugin() {
    PluginInstance plugin;
    plugin.name = "path";
    plugin.page_script = builtin_plugin_page_script("path");
    return plugin;
}

}  // namespace velto
