// The bridge this program ships: the "ipc" scheme, the fallback script message and the page
// scripts of src/shell/scripts, as src/shell/bridge wires them.
#include "shell/bridge/bridge_seam.hpp"

#include "shell/bridge/bridge_wiring.hpp"
#include "shell/scripts/page_scripts.hpp"

namespace velto {

BridgeSeam default_bridge_seam() {
    return BridgeSeam{
        .ipc_request = serve_ipc_request,
        .script_message = serve_script_message,
        .page_scripts = bridge_page_scripts,
        .builtin_plugin_script = builtin_plugin_page_script,
    };
}

std::string render_client_script(std::string_view bridge_key) {
    return render_ipc_client_script(bridge_key);
}

}  // namespace velto
