#include "plugins/launcher/launcher_plugin.hpp"

#include "plugins/launcher/launcher_open_scope.hpp"
#include "plugins/valid_plugin.hpp"
#include "shell/shell_handle.hpp"
#include "shell/state_store.hpp"

namespace velto {
namespace {

std::expected<void, std::string> setup_process_launcher(const nlohmann::json& settings,
                                                        ShellHandle shell) {
    auto scope = read_launcher_open_scope(settings);
    if (!scope) {
        return std::unexpected(scope.error());
    }
    shell.state().put(std::make_shared<LauncherOpenScope>(std::move(*scope)));
    return {};
}

// The commands come with link opening; until then the launcher knows none.
bool handle_launcher_command(Invocation&) {
    return false;
}

}  // namespace

PluginInstance init_process_launcher() {
    auto builder = new_plugin_builder("shell");
    set_plugin_setup(builder, setup_process_launcher);
    builder.command_handler(handle_launcher_command);
    return valid_plugin(std::move(builder));
}

}  // namespace velto
