// What the bridge holds for one launch: the key and the client script that every page gets,
// the seam it plugs into every web view through, and the road of scripts back to the pages.
#pragma once

#include <string>
#include <string_view>

#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/bridge_seam.hpp"
#include "shell/bridge/document_scripts.hpp"
#include "shell/loop/main_thread.hpp"
#include "shell/windows/window_registry.hpp"

namespace velto {

class PageBridge {
  public:
    PageBridge(BridgeKey key, std::string client_script, BridgeSeam seam, MainThread& main_thread,
               const WindowRegistry& windows)
        : key_(std::move(key)),
          client_script_(std::move(client_script)),
          seam_(std::move(seam)),
          scripts_(main_thread, windows) {}

    std::string_view key() const { return key_.text(); }
    const std::string& client_script() const { return client_script_; }
    const BridgeSeam& seam() const { return seam_; }
    DocumentScripts& scripts() { return scripts_; }

  private:
    BridgeKey key_;
    std::string client_script_;
    BridgeSeam seam_;
    DocumentScripts scripts_;
};

}  // namespace velto
