/*
 * Starts a shell builder with a freshly drawn key and the client script rendered from it, and adds
 * plug-ins while keeping their names unique.
 */
#include "shell/builder/shell_builder.hpp"

#include "shell/scripts/page_scripts.hpp"

namespace velto {

ShellBuilder new_shell_builder() {
    auto key = BridgeKey::draw();
    auto script = render_ipc_client_script(key.text());
    return ShellBuilder{.key = std::move(key),
                        .ipc_client_script = std::move(script),
                        .plugins = {},
                        .menu = std::nullopt,
                        .default_menu = true};
}

ShellBuilder add_plugin(ShellBuilder builder, PluginInstance plugin) {
    // Example: with plug-ins [a, b], adding a new `a` gives [b, a].
    std::erase_if(builder.plugins,
                  [&](const PluginInstance& existing) { return existing.name == plugin.name; });
    builder.plugins.push_back(std::move(plugin));
    return builder;
}

}  // namespace velto
