/*
 * Connects a web view's two incoming roads, the "ipc" scheme and script messages, to
 * receive_command. Both build a receiver that captures the shell, the calling web view and the
 * document that was current when the request arrived. Access checks, plug-in dispatch and error
 * reporting for that request then go through the shell for that document.
 */
#include "shell/bridge/page_bridge.hpp"

#include <cstdio>
#include <utility>

#include "context/application_context.hpp"
#include "shell/bridge/ipc_request.hpp"
#include "shell/bridge/receive_command.hpp"
#include "shell/bridge/script_message.hpp"
#include "shell/scripts/page_scripts.hpp"

namespace velto {

namespace {

// Flushing after each line keeps a key-mismatch report visible even if the process ends soon
// after.
void write_to_standard_error(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

// The document number is fixed when the receiver is built, not when the command runs. The
// invocation therefore names the document that sent the request, even if the page has changed
// since.
CommandReceiver receiver_for(ShellHandle shell, const WebviewRef& webview, std::uint64_t document) {
    return [shell, webview, document](CommandRequest request, CommandResponder responder) {
        const CommandEnvironment environment{
            .bridge_key = shell.bridge_key(),
            .shell = shell,
            .webview = webview,
            .document = document,
            .admit =
                [shell](std::string_view command, const WebviewRef& caller,
                        const quillmere::RequestOrigin& origin) {
                    return shell.context().access_rules.admit(command, caller.window_label,
                                                              caller.label, origin);
                },
            .dispatch_to_plugin =
                [shell](std::string_view plugin, Invocation& invocation) {
                    return shell.dispatch_to_plugin(plugin, invocation);
                },
            .report = write_to_standard_error,
        };
        receive_command(std::move(request), std::move(responder), environment);
    };
}

}  // namespace

std::vector<std::string> PageBridge::page_scripts(
    const WebviewRef& webview, std::span<const std::string> plugin_scripts) const {
    return velto::page_scripts(client_script_, webview.window_label, webview.label, plugin_scripts);
}

void PageBridge::ipc_request(ShellHandle shell, const WebviewRef& webview,
                             platform::SchemeRequest request,
                             platform::SchemeResponder responder) const {
    // An unknown web view is not refused here; handle_ipc_request answers it with an error, but
    // only after the method checks.
    const bool known = shell.find_webview(webview.label).has_value();
    handle_ipc_request(request, known,
                       receiver_for(shell, webview, shell.current_document(webview.label)),
                       responder);
}

void PageBridge::script_message(ShellHandle shell, const WebviewRef& webview,
                                platform::ScriptMessage message) const {
    // Anything but a text, or a web view the shell no longer knows, is dropped without trace.
    if (!message.text || !shell.find_webview(webview.label)) {
        return;
    }
    // The same document number goes to the receiver and to both script callbacks, so evaluations
    // and answers target the document that sent the message.
    const std::uint64_t document = shell.current_document(webview.label);
    handle_script_message(
        *message.text, message.top_document_url, receiver_for(shell, webview, document),
        [shell, label = webview.label, document](std::string script) {
            shell.evaluate_in_document(label, document, std::move(script));
        },
        [shell, label = webview.label, document](std::string script) {
            shell.answer_in_document(label, document, std::move(script));
        });
}

}  // namespace velto
