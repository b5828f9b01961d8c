/*
 * Builds the updater plugin. Setup reads the plugins.updater configuration into an UpdaterState
 * kept in the shell's state, and the command handler maps the four command names to their
 * functions. Each recognized command runs on a blocking thread with that shared state, and its
 * answer, error or thrown exception's text goes to the responder. Setup must run before commands,
 * because the handler declines invocations while the state is missing.
 */
#include "plugins/updater/updater_plugin.hpp"

#include <map>

#include "plugins/updater/admin_swap.hpp"
#include "plugins/updater/app_bundle.hpp"
#include "plugins/updater/check_command.hpp"
#include "plugins/updater/install_commands.hpp"
#include "plugins/updater/root_certificates.hpp"
#include "plugins/valid_plugin.hpp"
#include "shell/shell_handle.hpp"
#include "shell/state/state_store.hpp"

namespace velto {
namespace {

using UpdaterCommand = std::expected<nlohmann::json, std::string> (*)(const Invocation&,
                                                                      const UpdaterState&);

const std::map<std::string, UpdaterCommand, std::less<>>& updater_commands() {
    // Built once on first use; std::less<> lets lookups compare the command name without building
    // a std::string key.
    static const std::map<std::string, UpdaterCommand, std::less<>> kCommands{
        {"check", updater_check_command},
        {"download", updater_download_command},
        {"install", updater_install_command},
        {"download_and_install", updater_download_and_install_command},
    };
    return kCommands;
}

std::expected<void, std::string> setup_updater(const UpdaterOptions& options,
                                               const nlohmann::json& value, ShellHandle shell) {
    auto settings = read_updater_settings(value);
    if (!settings) {
        return std::unexpected(
            "Error deserializing 'plugins.updater' within your Velto "
            "configuration: " +
            settings.error());
    }
    // Copied out first, because the designated initializers below run in order and move settings
    // before public_key is set.
    std::string key = settings->pubkey;
    shell.state().put(std::make_shared<UpdaterState>(UpdaterState{
        .settings = std::move(*settings),
        .public_key = std::move(key),
        .executable = running_executable(),
        .trusted_roots =
            options.trusted_roots.empty() ? updater_root_certificates() : options.trusted_roots,
        .authorization_program = options.authorization_program.empty()
                                     ? std::filesystem::path(kDefaultAuthorizationProgram)
                                     : options.authorization_program,
        .stall = options.stall,
        .install_lock = std::make_shared<std::mutex>(),
    }));
    return {};
}

// Every command waits on the network or the disk, so each runs on a blocking thread.
bool handle_updater_command(Invocation& invocation) {
    const auto found = updater_commands().find(invocation.command);
    // False leaves the invocation unhandled by this plugin.
    if (found == updater_commands().end()) {
        return false;
    }
    const auto state = invocation.shell.state().get<UpdaterState>();
    // Without state from setup, the command is declined before any thread is started.
    if (!state) {
        return false;
    }
    invocation.shell.spawn_blocking(
        [command = found->second, state, request = std::move(invocation)] {
            try {
                auto answer = command(request, *state);
                if (answer) {
                    request.responder.ok(*answer);
                } else {
                    request.responder.error(answer.error());
                }
            } catch (const std::exception& error) {
                request.responder.error(error.what());
            }
        });
    return true;
}

}  // namespace

UpdaterOptions new_updater_options() {
    return {};
}

PluginInstance build_updater_plugin(UpdaterOptions options) {
    auto builder = new_plugin_builder("updater");
    set_plugin_setup(
        builder, [options = std::move(options)](const nlohmann::json& value, ShellHandle shell) {
            return setup_updater(options, value, shell);
        });
    builder.command_handler(handle_updater_command);
    return valid_plugin(std::move(builder));
}

}  // namespace velto
