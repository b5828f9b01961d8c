/*
 * Provides the built-in "resources" plug-in, whose handler answers only "close": it reads a u32
 * "rid" argument, frees that id in the calling web view's handle table, and replies with null on
 * success.
 */
#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/state/handle_table.hpp"

namespace velto {
namespace {

// "close" frees a handle of the calling web view's table; it runs at once.
bool handle_resources_command(Invocation& invocation) {
    if (invocation.command != "close") {
        return false;
    }
    // A missing rid, a bytes payload or a value outside u32 ends here with the invalid-args text,
    // and the request still counts as taken.
    const auto rid = required_argument(invocation, "rid", json_to_u32);
    if (!rid) {
        invocation.responder.error(rid.error());
        return true;
    }
    const auto handles = invocation.shell.webview_handles(invocation.webview.label);
    // A web view with no table and an id its table does not hold get the same reply, e.g. "The
    // resource id 7 is invalid.".
    if (!handles || !handles->close(*rid)) {
        invocation.responder.error("The resource id " + std::to_string(*rid) + " is invalid.");
        return true;
    }
    invocation.responder.ok(nullptr);
    return true;
}

}  // namespace

PluginInstance init_resources_plugin() {
    PluginInstance plugin;
    plugin.name = "resources";
    plugin.command_handler = handle_resources_command;
    return plugin;
}

}  // namespace velto
