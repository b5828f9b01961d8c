// The program's built-in configuration.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context/build_settings.hpp"
#include "context/packaging_settings.hpp"
#include "context/plugin_settings.hpp"
#include "context/security_settings.hpp"
#include "context/window_settings.hpp"

namespace quillmere {

struct TrayIconSettings {
    std::filesystem::path icon_path;
    std::optional<std::string> tooltip;
    bool operator==(const TrayIconSettings&) const = default;
};

struct ApplicationSettings {
    // The shell opens each one whose "create" is true once its event loop is ready.
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    std::optional<TrayIconSettings> tray_icon;
    bool macos_private_interfaces = false;
    // Injects the plug-ins' scripts for a global client interface into pages.
    bool with_global_interface = false;
    bool identifier_as_window_class = false;

    bool operator==(const ApplicationSettings&) const = default;
};

struct ApplicationConfiguration {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    std::optional<std::string> schema;
    std::optional<std::string> main_binary_name;
    ApplicationSettings app;
    BuildSettings build;
    PackagingSettings packaging;
    PluginSettings plugins;

    bool operator==(const ApplicationConfiguration&) const = default;
};

}  // namespace quillmere
