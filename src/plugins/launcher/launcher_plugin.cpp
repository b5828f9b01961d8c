/*
 * Wires the process launcher into the plug-in named "shell". One shared LauncherState is captured
 * by the setup, the command handler and the loop-event handler. Setup reads the open scope and
 * takes the platform launcher, so it must run before open uses them. Commands are looked up by
 * name in a table: quick ones are answered on the calling thread, while open and execute run as a
 * blocking task that holds its own copy of the state pointer. An exit event kills every child
 * still in the table.
 */
#include "plugins/launcher/launcher_plugin.hpp"

#include <exception>
#include <memory>
#include <optional>

#include "platform/api/platform.hpp"
#include "plugins/launcher/child_table.hpp"
#include "plugins/launcher/launcher_commands.hpp"
#include "plugins/launcher/launcher_open_scope.hpp"
#include "plugins/plugin_script_sources.hpp"
#include "plugins/valid_plugin.hpp"
#include "shell/shell_handle.hpp"

namespace velto {
namespace {

// Filled at set-up on the main thread, before any page can call; lives until the process ends.
struct LauncherState {
    // Stays empty until setup, yet the open command dereferences it, as it does launcher.
    std::optional<LauncherOpenScope> open_scope;
    platform::SystemLauncher* launcher = nullptr;
    ChildTable children;
};

using StatePtr = std::shared_ptr<LauncherState>;

// Success sends the JSON value, and failure the error text, through the invocation's responder.
void answer(const Invocation& invocation, const LauncherOutcome& outcome) {
    if (outcome) {
        invocation.responder.ok(*outcome);
    } else {
        invocation.responder.error(outcome.error());
    }
}

enum class Runs { as_task, at_once };

struct NamedCommand {
    std::string_view name;
    Runs runs;
    // A plain function pointer: the lambdas capture nothing, which lets the table be constexpr.
    LauncherOutcome (*run)(const Invocation&, LauncherState&);
};

constexpr NamedCommand kCommands[] = {
    {"open", Runs::as_task,
     [](const Invocation& invocation, LauncherState& state) {
         return launcher_open_command(invocation, *state.open_scope, *state.launcher);
     }},
    {"execute", Runs::as_task,
     [](const Invocation& invocation, LauncherState&) {
         return launcher_program_command(invocation);
     }},
    {"spawn", Runs::at_once,
     [](const Invocation& invocation, LauncherState&) {
         return launcher_program_command(invocation);
     }},
    {"stdin_write", Runs::at_once,
     [](const Invocation& invocation, LauncherState& state) {
         return launcher_stdin_write_command(invocation, state.children);
     }},
    {"kill", Runs::at_once,
     [](const Invocation& invocation, LauncherState& state) {
         return launcher_kill_command(invocation, state.children);
     }},
};

bool handle_launcher_command(const StatePtr& state, Invocation& invocation) {
    for (const NamedCommand& command : kCommands) {
        // If no name matches, the loop ends and false is returned with the invocation untouched.
        if (command.name != invocation.command) {
            continue;
        }
        if (command.runs == Runs::at_once) {
            answer(invocation, command.run(invocation, *state));
            return true;
        }
        // Starting the launcher blocks for as long as starting a process takes.
        invocation.shell.spawn_blocking(
            [run = command.run, state, request = std::move(invocation)] {
                // An exception from the command becomes an error answer, so the request still gets
                // a reply instead of the exception escaping the task.
                try {
                    answer(request, run(request, *state));
                } catch (const std::exception& error) {
                    request.responder.error(error.what());
                }
            });
        return true;
    }
    return false;
}

std::expected<void, std::string> setup_process_launcher(const StatePtr& state,
                                                        const nlohmann::json& settings,
                                                        ShellHandle shell) {
    auto scope = read_launcher_open_scope(settings);
    if (!scope) {
        return std::unexpected(scope.error());
    }
    state->open_scope = std::move(*scope);
    // The pointer is borrowed from the platform; the state never owns the launcher.
    state->launcher = &shell.platform().launcher();
    return {};
}

}  // namespace

PluginInstance init_process_launcher() {
    auto state = std::make_shared<LauncherState>();
    auto builder = new_plugin_builder("shell");
    set_plugin_setup(builder, [state](const nlohmann::json& settings, ShellHandle shell) {
        return setup_process_launcher(state, settings, shell);
    });
    builder.command_handler(
        [state](Invocation& invocation) { return handle_launcher_command(state, invocation); });
    builder.page_script(std::string(plugin_script::launcher_link_clicks));
    builder.on_loop_event([state](ShellHandle, const LoopEvent& event) {
        // Only ExitEvent acts; every other loop event is ignored.
        if (std::holds_alternative<ExitEvent>(event)) {
            state->children.kill_all();
        }
    });
    return valid_plugin(std::move(builder));
}

}  // namespace velto
