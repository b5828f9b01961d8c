// Takes every parsed page call from either road of the bridge: origin class, key check,
// access check, then dispatch to the named plug-in. Runs on the main thread.
#pragma once

#include <expected>
#include <functional>
#include <string_view>

#include "context/access/access_check.hpp"
#include "context/access/request_origin.hpp"
#include "shell/bridge/command_request.hpp"
#include "shell/commands/command_responder.hpp"
#include "shell/commands/invocation.hpp"
#include "shell/dispatch_outcome.hpp"
#include "shell/shell_handle.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

// What receive_command needs of the running shell for one request.
struct CommandEnvironment {
    std::string_view bridge_key;
    ShellHandle shell;
    WebviewRef webview;          // the calling web view and its window
    std::uint64_t document = 0;  // the document that sent the request
    // The access check for the full command name, the calling web view's labels and the
    // origin class.
    std::function<std::expected<quillmere::Admission, quillmere::AccessRefusal>(
        std::string_view command, const WebviewRef& webview,
        const quillmere::RequestOrigin& origin)>
        admit;
    std::function<DispatchOutcome(std::string_view plugin, Invocation&)> dispatch_to_plugin;
    // One line to standard error.
    std::function<void(std::string_view line)> report;
};

// Every outcome reaches the page through `responder`, except a wrong key, which gets none.
void receive_command(CommandRequest request, CommandResponder responder,
                     const CommandEnvironment& environment);

}  // namespace velto
