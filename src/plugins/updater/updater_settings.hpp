// The updater's settings object, read and checked once when the plug-in is set up.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/url.hpp"

namespace velto {

enum class InstallMode { basic_ui, quiet, passive };

struct WindowsUpdaterSettings {
    std::vector<std::string> installer_args;
    InstallMode install_mode = InstallMode::passive;
};

struct UpdaterSettings {
    std::vector<Url> endpoints;
    std::string pubkey;
    std::optional<WindowsUpdaterSettings> windows;
    bool dangerous_insecure_transport_protocol = false;
};

// Reads the object: unknown keys are ignored, a key under both of its names is refused, and
// endpoints must use https unless the insecure switch is on.
std::expected<UpdaterSettings, std::string> read_updater_settings(const nlohmann::json& value);

}  // namespace velto
