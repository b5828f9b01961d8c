// The bridge as the shell plugs it into every web view (see BridgeSeam).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/scheme.hpp"
#include "platform/api/webview.hpp"
#include "shell/bridge_seam.hpp"
#include "shell/invocation.hpp"
#include "shell/shell_handle.hpp"
#include "shell/webview_ref.hpp"

namespace velto {

// The "ipc" scheme handler of one web view; on the main thread.
void serve_ipc_request(ShellHandle shell, const WebviewRef& webview,
                       platform::SchemeRequest request, platform::SchemeResponder responder);

// The "ipc" script message handler of one web view; on the main thread.
void serve_script_message(ShellHandle shell, const WebviewRef& webview,
                          platform::ScriptMessage message);

std::vector<std::string> bridge_page_scripts(const PageScriptInputs& inputs);

// The page scripts of the built-in plug-ins "path", "event", "window" and "webview".
std::optional<std::string> builtin_plugin_page_script(std::string_view plugin);

// The command handler of the channel plug-in, over the parked data in the shell's state.
bool channel_plugin_command(Invocation& invocation);

}  // namespace velto
