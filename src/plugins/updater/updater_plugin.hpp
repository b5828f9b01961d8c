// The self-update plug-in: its options, its state and its assembly.
#pragma once

#include <memory>

#include "plugins/updater/updater_settings.hpp"
#include "shell/plugin.hpp"

namespace velto {

// Options set in code; every one at its default, so each check starts from the settings alone.
struct UpdaterOptions {};

// What the set-up step keeps for the commands.
struct UpdaterState {
    UpdaterSettings settings;
    std::string public_key;
};

UpdaterOptions new_updater_options();
PluginInstance build_updater_plugin(UpdaterOptions options);

}  // namespace velto
