/*
 * Builds the channel plug-in under its reserved name, with a handler that answers commands from
 * the ParkedChannelData held in the shell's state store.
 */
#include "shell/bridge/channel_command.hpp"
#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/state/state_store.hpp"

namespace velto {

namespace {

// Answers over the parked data in the shell's state.
bool channel_plugin_command(Invocation& invocation) {
    const auto parked = invocation.shell.state().get<ParkedChannelData>();
    // With no parked data the command counts as not handled, which dispatch reports as
    // unknown_command.
    if (!parked) {
        return false;
    }
    return handle_channel_command(invocation, *parked);
}

}  // namespace

PluginInstance init_channel_plugin() {
    PluginInstance plugin;
    plugin.name = std::string(kChannelPluginName);
    plugin.command_handler = channel_plugin_command;
    return plugin;
}

}  // namespace velto
