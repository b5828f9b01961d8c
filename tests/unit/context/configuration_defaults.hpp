// The configuration's documented defaults, written out member by member so that a changed
// initialiser in the records shows up against them.
#pragma once

#include "context/security_settings.hpp"
#include "context/window_settings.hpp"

namespace quillmere::testing_support {

// The default column of the window settings table.
inline WindowSettings table_defaults() {
    WindowSettings s;
    // The label matches the one the built context gives its main window.
    s.label = "main";
    s.create = true;
    // The default url is an app-relative path, not an external or custom-protocol URL.
    s.url = AppPath{"index.html"};
    s.user_agent = std::nullopt;
    s.drag_drop_enabled = true;
    s.center = false;
    s.x = std::nullopt;
    s.y = std::nullopt;
    // The default size is 800×600; the built context expects only width, height, title and url to
    // differ from this table.
    s.width = 800;
    s.height = 600;
    s.min_width = std::nullopt;
    s.min_height = std::nullopt;
    s.max_width = std::nullopt;
    s.max_height = std::nullopt;
    s.prevent_overflow = std::nullopt;
    s.resizable = true;
    s.maximizable = true;
    s.minimizable = true;
    s.closable = true;
    // The built main window replaces this title with the product name.
    s.title = "Velto App";
    s.fullscreen = false;
    s.focus = true;
    s.focusable = true;
    s.transparent = false;
    s.maximized = false;
    s.visible = true;
    s.decorations = true;
    s.always_on_bottom = false;
    s.always_on_top = false;
    s.visible_on_all_workspaces = false;
    s.content_protected = false;
    s.skip_taskbar = false;
    s.window_classname = std::nullopt;
    s.theme = std::nullopt;
    // The title bar style and the scroll bar style both default to their plain enum values.
    s.title_bar_style = TitleBarStyle::visible;
    s.traffic_light_position = std::nullopt;
    s.hidden_title = false;
    s.accept_first_mouse = false;
    s.tabbing_identifier = std::nullopt;
    s.additional_browser_args = std::nullopt;
    s.shadow = true;
    s.window_effects = std::nullopt;
    s.incognito = false;
    s.parent = std::nullopt;
    s.proxy_url = std::nullopt;
    s.zoom_hotkeys_enabled = false;
    s.browser_extensions_enabled = false;
    s.use_https_scheme = false;
    s.devtools = std::nullopt;
    s.background_color = std::nullopt;
    s.background_throttling = std::nullopt;
    s.javascript_disabled = false;
    s.allow_link_preview = true;
    s.disable_input_accessory_view = false;
    s.data_directory = std::nullopt;
    s.data_store_identifier = std::nullopt;
    s.scroll_bar_style = ScrollBarStyle::default_style;
    return s;
}

// The security settings as the configuration leaves them, member by member.
inline SecuritySettings security_defaults() {
    SecuritySettings s;
    s.content_security_policy = std::nullopt;
    s.development_content_security_policy = std::nullopt;
    s.extra_response_headers = std::nullopt;
    // Security starts with no capabilities, no isolation and no content security policy.
    s.capabilities = {};
    s.policy_change_exemptions = false;
    // The asset protocol is off with an empty path list, and the prototype is not frozen.
    s.asset_protocol = AssetProtocolSettings{.enabled = false, .allowed_paths = {}};
    s.isolation = std::nullopt;
    s.freeze_prototype = false;
    return s;
}

}  // namespace quillmere::testing_support
