// Everything the shell is started with, built once at start and kept until the process ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/access/locked_access_rules.hpp"
#include "context/application_configuration.hpp"
#include "context/assets/assets.hpp"
#include "context/package_identity.hpp"
#include "context/window_icon.hpp"

namespace quillmere {

struct ApplicationContext {
    ApplicationConfiguration configuration;
    PackageIdentity package_identity;
    std::optional<std::vector<std::uint8_t>> application_icon;
    std::optional<WindowIcon> default_window_icon;
    LockedAccessRules access_rules;
    // Owned through the asset interface, so the shell does not depend on how they are stored.
    std::unique_ptr<Assets> assets;
    std::optional<std::vector<std::string>> plugin_global_scripts;
};

}  // namespace quillmere
