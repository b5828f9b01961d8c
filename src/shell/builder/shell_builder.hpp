// The window shell's builder: the launch's key and client script, the registered plug-ins in
// registration order, and the menu choice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/menu.hpp"
#include "shell/bridge/bridge_key.hpp"
#include "shell/builder/plugin.hpp"

namespace velto {

struct ShellBuilder {
    BridgeKey key;
    std::string ipc_client_script;
    std::vector<PluginInstance> plugins;
    std::optional<platform::MenuBar> menu;  // none: see default_menu
    bool default_menu = true;
};

// Draws the BridgeKey (FatalError when the entropy source fails) and renders the client
// script with it.
ShellBuilder new_shell_builder();

// Drops any plug-in of the same name, then appends: a re-registration moves to the end.
ShellBuilder add_plugin(ShellBuilder builder, PluginInstance plugin);

}  // namespace velto
