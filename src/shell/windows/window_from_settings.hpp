// The window and web-view descriptions made from one WindowSettings.
#pragma once

#include <optional>
#include <string>

#include "context/window_settings.hpp"
#include "platform/api/window.hpp"
#include "shell/windows/window_request.hpp"

namespace velto {

// The address a web view loads: external and custom-scheme addresses unchanged, a path among
// the program's own pages under "velto://localhost/".
std::string resolve_window_url(const quillmere::WindowUrl& url);

platform::WindowDescription window_from_settings(
    const quillmere::WindowSettings& settings,
    const std::optional<platform::WindowIconPixels>& default_icon);
WebviewRequest webview_from_settings(const quillmere::WindowSettings& settings);

// Both together, with the label and parent: a window with its web view.
WindowRequest window_request_from_settings(
    const quillmere::WindowSettings& settings,
    const std::optional<platform::WindowIconPixels>& default_icon);

}  // namespace velto
