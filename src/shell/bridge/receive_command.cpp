#include "shell/bridge/receive_command.hpp"

#include <string>
#include <utility>

#include "shell/bridge/invoke_key.hpp"
#include "shell/commands/command_name.hpp"

namespace velto {

namespace {

std::string not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

// The engine's body getter can end the process (a Blob body), so a body is read only for a
// plug-in command that a grant let through and whose handler reads it: the channel fetch
// reads a header alone.
bool reads_body(std::string_view command, const quillmere::Admission& admission) {
    return admission.has_value() && command != quillmere::kChannelFetchCommand;
}

}  // namespace

void receive_command(CommandRequest request, CommandResponder responder,
                     const CommandEnvironment& environment) {
    const quillmere::RequestOrigin origin = quillmere::classify_request_origin(request.url);
    if (!invoke_key_matches(request.invoke_key, environment.bridge_key)) {
        environment.report(invoke_key_mismatch_line(request.invoke_key));
        return;
    }
    auto admission = environment.admit(request.cmd, environment.webview, origin);
    if (!admission) {
        responder.error(std::move(admission.error().message));
        return;
    }
    const auto name = split_command_name(request.cmd);
    if (!name) {
        // The application's own handler knows no command, so it reads no body either.
        responder.error(not_found(request.cmd));
        return;
    }
    if (request.read_body && reads_body(request.cmd, *admission)) {
        auto read = request.read_body();
        if (!read) {
            return;
        }
        request.body = std::move(read->body);
        request.body_source = std::move(read->source);
    }
    Invocation invocation{
        .command = std::string(name->command),
        .body = std::move(request.body),
        .headers = std::move(request.headers),
        .webview = environment.webview,
        .grants =
            *admission ? std::make_shared<const MatchedGrants>(std::move(**admission)) : nullptr,
        .responder = responder,
        .shell = environment.shell,
        .document = environment.document,
        .body_source = std::move(request.body_source),
    };
    switch (environment.dispatch_to_plugin(name->plugin, invocation)) {
        case DispatchOutcome::taken:
            break;
        case DispatchOutcome::unknown_command:
            responder.error(not_found(name->command));
            break;
        case DispatchOutcome::unknown_plugin:
            responder.error("plugin " + std::string(name->plugin) + " not found");
            break;
    }
}

}  // namespace velto
