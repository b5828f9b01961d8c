// What the shell takes from the ApplicationContext, gathered once by run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/plugin_settings.hpp"
#include "context/window_settings.hpp"
#include "platform/api/scheme.hpp"
#include "platform/api/window.hpp"

namespace velto {

// Answers a request of the "velto" scheme for a web view whose first address had `origin`.
using OwnPageServer = std::function<platform::SchemeResponse(std::string_view webview_origin,
                                                             const platform::SchemeRequest&)>;

using quillmere::PluginSettings;

struct ShellInputs {
    std::string product_name;
    std::string version;
    std::vector<quillmere::WindowSettings> windows;
    PluginSettings plugin_settings;
    std::optional<platform::WindowIconPixels> default_window_icon;
    OwnPageServer own_pages;
    // The whole ApplicationContext, for ShellHandle::context(); kept until the process ends.
    std::shared_ptr<const void> context;
};

}  // namespace velto
