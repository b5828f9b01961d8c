// Temporary stand-ins until the bridge's own handlers and scripts are wired in: requests of
// the "ipc" scheme are answered 404, script messages dropped, and only the plug-ins' scripts
// are injected.
#include "shell/bridge_seam.hpp"

#include <nlohmann/json.hpp>

namespace velto {

namespace {

std::string wrap_plugin_script(std::string_view script) {
    return "(function () { " + std::string(script) + " })();";
}

std::vector<std::string> stand_in_page_scripts(const PageScriptInputs& inputs) {
    std::vector<std::string> scripts;
    scripts.emplace_back(inputs.ipc_client_script);
    for (const auto& script : inputs.plugin_scripts) {
        scripts.push_back(wrap_plugin_script(script));
    }
    return scripts;
}

}  // namespace

BridgeSeam default_bridge_seam() {
    return BridgeSeam{
        .ipc_request =
            [](ShellHandle, const WebviewRef&, platform::SchemeRequest,
               platform::SchemeResponder responder) {
                responder.respond(
                    platform::SchemeResponse{.status = 404, .headers = {}, .body = {}});
            },
        .script_message = [](ShellHandle, const WebviewRef&, platform::ScriptMessage) {},
        .page_scripts = stand_in_page_scripts,
        .builtin_plugin_script = [](std::string_view) -> std::optional<std::string> {
            return std::nullopt;
        },
    };
}

std::string render_client_script(std::string_view bridge_key) {
    // Keeps the key inside the closure, as the real client script does.
    return "(function () { const invokeKey = " + nlohmann::json(std::string(bridge_key)).dump() +
           "; void invokeKey; })();";
}

}  // namespace velto
