#include "plugins/updater/updater_plugin.hpp"

#include "plugins/valid_plugin.hpp"
#include "shell/shell_handle.hpp"
#include "shell/state_store.hpp"

namespace velto {
namespace {

std::expected<void, std::string> setup_updater(const nlohmann::json& value, ShellHandle shell) {
    auto settings = read_updater_settings(value);
    if (!settings) {
        return std::unexpected(settings.error());
    }
    std::string key = settings->pubkey;
    shell.state().put(std::make_shared<UpdaterState>(
        UpdaterState{.settings = std::move(*settings), .public_key = std::move(key)}));
    return {};
}

// The commands come with the update procedure; until then the updater knows none.
bool handle_updater_command(Invocation&) {
    return false;
}

}  // namespace

UpdaterOptions new_updater_options() {
    return {};
}

PluginInstance build_updater_plugin(UpdaterOptions) {
    auto builder = new_plugin_builder("updater");
    set_plugin_setup(builder, setup_updater);
    builder.command_handler(handle_updater_command);
    return valid_plugin(std::move(builder));
}

}  // namespace velto
