#include "shell/receive_command.hpp"

#include <string>
#include <utility>

#include "shell/command_name.hpp"
#include "shell/invoke_key.hpp"

namespace velto {

namespace {

std::string not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

}  // namespace

void receive_command(CommandRequest request, CommandResponder responder,
                     const CommandEnvironment& environment) {
    if (!invoke_key_matches(request.invoke_key, environment.bridge_key)) {
        environment.report(invoke_key_mismatch_line(request.invoke_key));
        return;
    }

    // TODO(access check): the AccessCheck of the access rules is not wired in yet, so no
    // request is checked and every command below is dispatched unchecked. It goes here: class
    // the origin (class_request_origin), check with the full name, the window and web-view
    // labels, refuse "Command {} not allowed by ACL" except "plugin:__VELTO_CHANNEL__|fetch",
    // and pass the matched grants on in the invocation.

    const auto name = split_command_name(request.cmd);
    if (!name) {
        // The application's own handler knows no command.
        responder.error(not_found(request.cmd));
        return;
    }
    Invocation invocation{
        .command = std::string(name->command),
        .body = std::move(request.body),
        .headers = std::move(request.headers),
        .webview = environment.webview,
        .grants = nullptr,
        .responder = responder,
        .shell = environment.shell,
    };
    const std::optional<bool> taken = environment.dispatch_to_plugin(name->plugin, invocation);
    if (!taken) {
        responder.error("plugin " + std::string(name->plugin) + " not found");
    } else if (!*taken) {
        responder.error(not_found(name->command));
    }
}

}  // namespace velto
