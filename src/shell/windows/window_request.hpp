// A window to open, made from a WindowSettings (window_from_settings, webview_from_settings).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/api/window.hpp"

namespace velto {

struct WebviewRequest {
    std::string url;  // the address to load, resolved
    std::optional<std::string> user_agent;
    bool incognito = false;
    std::optional<std::filesystem::path> data_directory;
    bool devtools = false;
};

struct WindowRequest {
    std::string label;  // the web view, when there is one, has the same label
    platform::WindowDescription window;
    std::optional<std::string> parent_label;
    std::optional<WebviewRequest> webview;  // none: a window that shows no page
};

}  // namespace velto
