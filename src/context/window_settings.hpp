// One window and its web view, as the configuration declares it or a page asks for it. Every
// member's initialiser is the value a settings object gets when it leaves the key out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "context/window_url.hpp"
#include "support/url.hpp"

namespace quillmere {

// Kept optional in WindowSettings, so a settings object that names no theme stays distinct from
// one that names light.
enum class Theme { light, dark };

// visible is both the member default in WindowSettings and the result for any unrecognised
// title-bar text.
enum class TitleBarStyle { visible, transparent, overlay };

// Optional in WindowSettings, so leaving the key out chooses none of the three.
enum class BackgroundThrottling { disabled, suspend, throttle };

enum class ScrollBarStyle { default_style, fluent_overlay };

// The materials of the system's visual-effect views.
enum class WindowEffect {
    appearance_based,
    light,
    dark,
    medium_light,
    ultra_dark,
    titlebar,
    selection,
    menu,
    popover,
    sidebar,
    header_view,
    sheet,
    window_background,
    hud_window,
    full_screen_ui,
    tooltip,
    content_background,
    under_window_background,
    under_page_background,
};

// Optional inside WindowEffects, so an effects object without a state differs from one naming any
// of the three.
enum class WindowEffectState { follows_window_active_state, active, inactive };

// Each channel runs from 0 to 255. A default Color is opaque black, because alpha starts at 255
// while the other channels start at 0.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Color&) const = default;
};

// Floating-point logical units, unlike the platform's integer PhysicalPosition. Here it carries
// traffic_light_position.
struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct PreventOverflowMargin {
    double width = 0;
    double height = 0;
    bool operator==(const PreventOverflowMargin&) const = default;
};

// true keeps the window inside the monitor's work area; a margin keeps it that far inside.
using PreventOverflow = std::variant<bool, PreventOverflowMargin>;

// Defaulted equality compares effects element by element, so the same materials listed in another
// order make unequal values.
struct WindowEffects {
    std::vector<WindowEffect> effects;
    std::optional<WindowEffectState> state;
    std::optional<double> radius;
    std::optional<Color> color;
    bool operator==(const WindowEffects&) const = default;
};

struct WindowSettings {
    std::string label = "main";
    bool create = true;
    // An absent url loads index.html among the program's own pages, not a web address.
    WindowUrl url = AppPath{"index.html"};
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    // x and y are optional separately, so either may be set without the other.
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    // Optional over a variant gives four distinct states: unset, false, true, or a margin. All
    // four compare unequal.
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = "Velto App";
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    // A plain velto::Url, not a WindowUrl, so it is never classed by scheme.
    std::optional<velto::Url> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    // Unset differs from an explicit false.
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::filesystem::path> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;

    // Compares every member, including the url variant and the optional path and identifier, so
    // any single difference makes two settings unequal.
    bool operator==(const WindowSettings&) const = default;
};

}  // namespace quillmere
