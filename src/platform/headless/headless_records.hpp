// What the headless backend remembers of each window and web view, kept after the shell lets
// them go so that a test can look at them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/webview.hpp"
#include "platform/api/window.hpp"

namespace velto::platform::headless {

struct WindowRecord {
    WindowId id = 0;
    WindowDescription description;
    std::string title;
    PhysicalSize inner_size;
    PhysicalPosition position;
    double scale_factor = 1.0;
    Theme desktop_theme = Theme::light;  // what the window shows without a theme of its own
    bool fullscreen = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool visible = false;
    bool destroyed = false;
};

struct SchemeExchange {
    std::string scheme;
    SchemeRequest request;
    std::optional<SchemeResponse> response;  // set on the main thread when answered
};

struct WebViewRecord {
    WindowId window = 0;
    WebViewDescription description;
    std::string url;
    std::vector<std::string> loaded_urls;         // every load_url, in order
    std::vector<std::string> loaded_html;         // every load_html, in order
    std::optional<std::string> blank_reload_url;  // while it stays blank: what Reload loads
    std::uint64_t document = 0;
    std::vector<std::string> evaluated_scripts;
    std::vector<EditingCommand> editing_commands;
    std::vector<SchemeExchange> exchanges;
    bool released = false;
};

}  // namespace velto::platform::headless
