// The built-in "window" plug-in: commands on the program's windows and the dock badge.
#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/scripts/page_scripts.hpp"
#include "shell/window_commands/command_table.hpp"

namespace velto {

namespace {

// Every command runs as a task; a name outside the table is left to the dispatcher.
bool handle_window_command(Invocation& invocation) {
    const auto found = window_command_table().find(invocation.command);
    if (found == window_command_table().end()) {
        return false;
    }
    run_as_task(invocation, found->second);
    return true;
}

}  // namespace

PluginInstance init_window_plugin() {
    PluginInstance plugin;
    plugin.name = "window";
    plugin.page_script = builtin_plugin_page_script("window");
    plugin.command_handler = handle_window_command;
    return plugin;
}

}  // namespace velto
