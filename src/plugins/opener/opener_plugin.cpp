/*
 * Builds the opener plug-in and dispatches its commands. Set-up stores the platform's launcher in
 * state that the set-up and command-handler closures share. The handler looks the invocation's
 * command up by name in a fixed table, then moves the invocation into a blocking task that runs
 * the command and answers through the responder. A name that is not in the table returns false and
 * leaves the invocation untouched.
 */
#include "plugins/opener/opener_plugin.hpp"

#include <exception>
#include <memory>

#include "platform/api/platform.hpp"
#include "plugins/opener/opener_commands.hpp"
#include "plugins/plugin_script_sources.hpp"
#include "plugins/valid_plugin.hpp"
#include "shell/shell_handle.hpp"

namespace velto {
namespace {

using OpenerCommand = OpenerOutcome (*)(const Invocation&, platform::SystemLauncher&);

struct NamedCommand {
    std::string_view name;
    OpenerCommand run;
};

// These are the command names the page calls; dispatch compares them exactly with the invocation's
// command.
constexpr NamedCommand kCommands[] = {
    {"open_url", opener_open_url_command},
    {"open_path", opener_open_path_command},
    {"reveal_item_in_dir", opener_reveal_command},
};

// The platform's launcher, taken at set-up on the main thread; it outlives every task.
struct OpenerState {
    platform::SystemLauncher* launcher = nullptr;
};

// Success answers null, and a failure answers with its text.
void answer(const Invocation& invocation, const OpenerOutcome& outcome) {
    if (outcome) {
        invocation.responder.ok(nullptr);
    } else {
        invocation.responder.error(outcome.error());
    }
}

bool handle_opener_command(const std::shared_ptr<OpenerState>& state, Invocation& invocation) {
    for (const NamedCommand& command : kCommands) {
        if (command.name != invocation.command) {
            continue;
        }
        // Starting the launcher blocks for as long as starting a process takes.
        invocation.shell.spawn_blocking(
            [run = command.run, launcher = state->launcher, request = std::move(invocation)] {
                try {
                    answer(request, run(request, *launcher));
                } catch (const std::exception& error) {
                    // A poisoned lock of the access rules stops this command only.
                    request.responder.error(error.what());
                }
            });
        return true;
    }
    return false;
}

}  // namespace

// Link-click handling in the page is added only when open_links_on_click is set; the commands are
// registered either way.
PluginInstance build_opener_plugin(bool open_links_on_click) {
    auto state = std::make_shared<OpenerState>();
    auto builder = new_plugin_builder("opener");
    set_plugin_setup(builder, [state](const nlohmann::json&, ShellHandle shell) {
        state->launcher = &shell.platform().launcher();
        return std::expected<void, std::string>();
    });
    builder.command_handler(
        [state](Invocation& invocation) { return handle_opener_command(state, invocation); });
    if (open_links_on_click) {
        builder.page_script(std::string(plugin_script::opener_link_clicks));
    }
    return valid_plugin(std::move(builder));
}

}  // namespace velto
