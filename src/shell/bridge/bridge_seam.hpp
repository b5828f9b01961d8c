// Where the page-to-native bridge plugs into every web view: the "ipc" scheme, the "ipc"
// script message handler and the list of injected scripts.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/scheme.hpp"
#include "platform/api/webview.hpp"
#include "shell/shell_handle.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

struct PageScriptInputs {
    std::string_view ipc_client_script;
    std::string_view window_label;
    std::string_view webview_label;
    // The plug-ins' page scripts in registry order, not yet wrapped.
    std::span<const std::string> plugin_scripts;
};

struct BridgeSeam {
    std::function<void(ShellHandle, const WebviewRef&, platform::SchemeRequest,
                       platform::SchemeResponder)>
        ipc_request;
    std::function<void(ShellHandle, const WebviewRef&, platform::ScriptMessage)> script_message;
    // Every script injected at document start, in injection order.
    std::function<std::vector<std::string>(const PageScriptInputs&)> page_scripts;
    // The page script of a built-in plug-in ("path", "event", "window", "webview"), if any.
    std::function<std::optional<std::string>(std::string_view plugin)> builtin_plugin_script;
};

// The bridge this program ships.
BridgeSeam default_bridge_seam();

// The IpcClientScript rendered with the launch's key.
std::string render_client_script(std::string_view bridge_key);

}  // namespace velto
