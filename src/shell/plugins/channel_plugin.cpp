#include "shell/builtin_plugins.hpp"

namespace velto {

PluginInstance init_channel_plugin() {
    PluginInstance plugin;
    plugin.name = std::string(kChannelPluginName);
    return plugin;
}

}  // namespace velto
