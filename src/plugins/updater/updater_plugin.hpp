// The self-update plug-in: its options, its state and its assembly.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "plugins/updater/updater_settings.hpp"
#include "shell/builder/plugin.hpp"

namespace velto {

// Options set in code; every one at its default, so each check starts from the settings alone.
struct UpdaterOptions {};

// What the set-up step keeps for the commands; never changed afterwards.
struct UpdaterState {
    UpdaterSettings settings;
    std::string public_key;
    std::expected<std::filesystem::path, std::string> executable;  // read once at start
    std::string_view trusted_roots;
    std::shared_ptr<std::mutex> install_lock = std::make_shared<std::mutex>();  // one at a time
};

UpdaterOptions new_updater_options();
PluginInstance build_updater_plugin(UpdaterOptions options);

}  // namespace velto
