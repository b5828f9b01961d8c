/*
 * Turns one WindowSettings into the requests the window registry consumes. resolve_window_url
 * picks the address for each alternative of the WindowUrl variant. window_from_settings copies the
 * window fields one by one and maps the theme, and webview_from_settings carries the web-view
 * fields. window_request_from_settings joins both under the settings' label and parent, so the
 * window and its web view share one label. No state is kept: each call builds fresh values from
 * its arguments.
 */
#include "shell/windows/window_from_settings.hpp"

namespace velto {

namespace {

// Base of the program's own pages; an AppPath is appended to it once its leading slashes are gone.
constexpr std::string_view kOwnPagesBase = "velto://localhost/";

// Lets std::visit take one lambda per alternative: the struct inherits each lambda and brings
// every call operator into one overload set.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// An absent theme stays absent; dark maps to dark and every other value to light.
std::optional<platform::Theme> theme_from(std::optional<quillmere::Theme> theme) {
    if (!theme) {
        return std::nullopt;
    }
    return *theme == quillmere::Theme::dark ? platform::Theme::dark : platform::Theme::light;
}

}  // namespace

std::string resolve_window_url(const quillmere::WindowUrl& url) {
    return std::visit(
        Overloaded{
            [](const quillmere::ExternalUrl& external) { return external.url.serialize(); },
            [](const quillmere::CustomProtocolUrl& custom) { return custom.url.serialize(); },
            [](const quillmere::AppPath& path) {
                std::string_view relative = path.path;
                while (relative.starts_with('/')) {
                    relative.remove_prefix(1);
                }
                return std::string(kOwnPagesBase) + std::string(relative);
            },
        },
        url);
}

platform::WindowDescription window_from_settings(
    const quillmere::WindowSettings& settings,
    const std::optional<platform::WindowIconPixels>& default_icon) {
    // The parent is left empty here; create_native in the registry fills it from the parent's
    // native window id, when that window exists.
    return platform::WindowDescription{
        .title = settings.title,
        .width = settings.width,
        .height = settings.height,
        .x = settings.x,
        .y = settings.y,
        .center = settings.center,
        .min_width = settings.min_width,
        .min_height = settings.min_height,
        .max_width = settings.max_width,
        .max_height = settings.max_height,
        .resizable = settings.resizable,
        .maximizable = settings.maximizable,
        .minimizable = settings.minimizable,
        .closable = settings.closable,
        .decorations = settings.decorations,
        .visible = settings.visible,
        .focus = settings.focus,
        .focusable = settings.focusable,
        .fullscreen = settings.fullscreen,
        .maximized = settings.maximized,
        .always_on_top = settings.always_on_top,
        .always_on_bottom = settings.always_on_bottom,
        .skip_taskbar = settings.skip_taskbar,
        .theme = theme_from(settings.theme),
        .icon = default_icon,
        .parent = std::nullopt,
    };
}

WebviewRequest webview_from_settings(const quillmere::WindowSettings& settings) {
    // Devtools stay off unless the settings turn them on.
    return WebviewRequest{
        .url = resolve_window_url(settings.url),
        .user_agent = settings.user_agent,
        .incognito = settings.incognito,
        .data_directory = settings.data_directory,
        .devtools = settings.devtools.value_or(false),
    };
}

WindowRequest window_request_from_settings(
    const quillmere::WindowSettings& settings,
    const std::optional<platform::WindowIconPixels>& default_icon) {
    return WindowRequest{
        .label = settings.label,
        .window = window_from_settings(settings, default_icon),
        .parent_label = settings.parent,
        .webview = webview_from_settings(settings),
    };
}

}  // namespace velto
