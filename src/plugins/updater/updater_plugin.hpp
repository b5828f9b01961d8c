// The self-update plug-in: its options, its state and its assembly.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plugins/updater/http_client.hpp"
#include "plugins/updater/updater_settings.hpp"
#include "shell/builder/plugin.hpp"

namespace velto {

// Options set in code. The client keeps the defaults; a test build points them at its own
// authority and authorization program, and may shorten the stall bound to wait less for it.
struct UpdaterOptions {
    std::string_view trusted_roots;               // empty: the built-in roots
    std::filesystem::path authorization_program;  // empty: the system's pkexec
    StallBound stall;                             // of every request
};

// What the set-up step keeps for the commands; never changed afterwards.
struct UpdaterState {
    UpdaterSettings settings;
    std::string public_key;
    std::expected<std::filesystem::path, std::string> executable;  // read once at start
    std::string_view trusted_roots;
    std::filesystem::path authorization_program;
    StallBound stall;
    std::shared_ptr<std::mutex> install_lock = std::make_shared<std::mutex>();  // one at a time
};

UpdaterOptions new_updater_options();
PluginInstance build_updater_plugin(UpdaterOptions options);

}  // namespace velto
