// Everything the shell is started with, built once at start and kept until the process ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/application_configuration.hpp"
#include "context/package_identity.hpp"
#include "context/window_icon.hpp"

namespace quillmere {

struct ApplicationContext {
    ApplicationConfiguration configuration;
    PackageIdentity package_identity;
    std::optional<std::vector<std::uint8_t>> application_icon;
    std::optional<WindowIcon> default_window_icon;
    // ACCESS RULES: the AccessRules of context/access/ go here, in this place of the order.
    // ASSETS: the AssetTable, owned through the asset interface of context/assets/, goes here.
    std::optional<std::vector<std::string>> plugin_global_scripts;
};

}  // namespace quillmere
