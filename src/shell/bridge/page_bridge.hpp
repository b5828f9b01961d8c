// The bridge as every web view has it: the key and the client script that every page gets,
// the "ipc" scheme and script message handlers, and the road of scripts back to the pages.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/scheme.hpp"
#include "platform/api/webview.hpp"
#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/document_scripts.hpp"
#include "shell/loop/main_thread.hpp"
#include "shell/shell_handle.hpp"
#include "shell/windows/webview_ref.hpp"
#include "shell/windows/window_registry.hpp"

namespace velto {

class PageBridge {
  public:
    PageBridge(BridgeKey key, std::string client_script, MainThread& main_thread,
               const WindowRegistry& windows)
        : key_(std::move(key)),
          client_script_(std::move(client_script)),
          scripts_(main_thread, windows) {}

    std::string_view key() const { return key_.text(); }
    // The IpcClientScript rendered with the key.
    const std::string& client_script() const { return client_script_; }
    DocumentScripts& scripts() { return scripts_; }

    // Every script injected into the web view at document start, in injection order; the
    // plug-ins' scripts in registry order, not yet wrapped.
    std::vector<std::string> page_scripts(const WebviewRef& webview,
                                          std::span<const std::string> plugin_scripts) const;
    // The "ipc" scheme handler of one web view; on the main thread.
    void ipc_request(ShellHandle shell, const WebviewRef& webview, platform::SchemeRequest request,
                     platform::SchemeResponder responder) const;
    // The "ipc" script message handler of one web view; on the main thread.
    void script_message(ShellHandle shell, const WebviewRef& webview,
                        platform::ScriptMessage message) const;

  private:
    BridgeKey key_;
    std::string client_script_;
    DocumentScripts scripts_;
};

}  // namespace velto
