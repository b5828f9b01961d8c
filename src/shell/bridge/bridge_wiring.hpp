// The bridge as the shell plugs it into every web view (see BridgeSeam).
#pragma once

#include <string>
#include <vector>

#include "platform/api/scheme.hpp"
#include "platform/api/webview.hpp"
#include "shell/bridge/bridge_seam.hpp"
#include "shell/shell_handle.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

// The "ipc" scheme handler of one web view; on the main thread.
void serve_ipc_request(ShellHandle shell, const WebviewRef& webview,
                       platform::SchemeRequest request, platform::SchemeResponder responder);

// The "ipc" script message handler of one web view; on the main thread.
void serve_script_message(ShellHandle shell, const WebviewRef& webview,
                          platform::ScriptMessage message);

std::vector<std::string> bridge_page_scripts(const PageScriptInputs& inputs);

}  // namespace velto
