// The built-in "webview" plug-in: windows with web views opened by pages, and web-view queries.
#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/scripts/page_scripts.hpp"
#include "shell/window_commands/command_table.hpp"

namespace velto {

namespace {

// Every command runs as a task; a name outside the table is left to the dispatcher.
bool handle_webview_command(Invocation& invocation) {
    const auto found = webview_command_table().find(invocation.command);
    if (found == webview_command_table().end()) {
        return false;
    }
    run_as_task(invocation, found->second);
    return true;
}

}  // namespace

PluginInstance init_webview_plugin() {
    PluginInstance plugin;
    plugin.name = "webview";
    plugin.page_script = builtin_plugin_page_script("webview");
    plugin.command_handler = handle_webview_command;
    return plugin;
}

}  // namespace velto
