// The native end of the "ipc" scheme: turns one HTTP-style POST into a CommandRequest.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api/scheme.hpp"
#include "shell/bridge/command_request.hpp"
#include "shell/commands/command_responder.hpp"

namespace velto {

// The command name in an "ipc" address: the path without its leading "/", percent-decoded,
// with ill-formed UTF-8 replaced.
std::string command_name_from_uri(std::string_view uri);

// Content type and required headers, in the order the page is told about them; the error is
// the complete answer the page gets. The body is left unread (`body` null).
std::expected<CommandRequest, platform::SchemeResponse> read_ipc_request(
    const platform::SchemeRequest& request);

using CommandReceiver = std::function<void(CommandRequest, CommandResponder)>;

// Pre-flight, method and web-view checks, then read_ipc_request and hand-over with a body
// reader that answers a body the page cannot have meant (JSON that does not read) itself.
// The command's reply reaches `respond` encoded by answer_ipc_request.
void handle_ipc_request(const platform::SchemeRequest& request, bool webview_known,
                        const CommandReceiver& receive, const platform::SchemeResponder& responder);

}  // namespace velto
