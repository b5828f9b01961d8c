/*
 * Builds the fixed permission catalogue from static command tables. Each `ManifestTable` entry
 * pairs a key with three things: its command names, the commands whose allow- records form its
 * default group, and an optional hook for anything else. `build_permission_catalogue` walks the
 * entries and has `expand` turn each one into a manifest. That manifest has a group named
 * "default", one allow- and one deny- record per command, and whatever the hook then adds. Record
 * identifiers use the command name with underscores turned into hyphens, while the records keep
 * the bare name. `manifest_commands` reads the same tables, so one list of names serves both the
 * catalogue and the command handlers.
 */
#include "context/access/built_in_permissions.hpp"

#include <span>
#include <string_view>

namespace quillmere {
namespace {

// Each manifest as written: the commands that get an "allow-" and a "deny-" record, and the
// commands whose "allow-" records make up the default group, in the group's order.
constexpr std::string_view kAppCommands[] = {"app_hide",
                                             "app_show",
                                             "bundle_type",
                                             "default_window_icon",
                                             "fetch_data_store_identifiers",
                                             "identifier",
                                             "name",
                                             "register_listener",
                                             "remove_data_store",
                                             "remove_listener",
                                             "set_app_theme",
                                             "set_dock_visibility",
                                             "velto_version",
                                             "version"};
// Seven of the fourteen app commands. The other seven, such as app_hide or set_app_theme, still
// get allow- and deny- records but are not members of the default group.
constexpr std::string_view kAppDefaults[] = {"version",        "name",        "velto_version",
                                             "identifier",     "bundle_type", "register_listener",
                                             "remove_listener"};
constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
// Same four names as kEventCommands in another order; the default group's members follow this
// array's order, not the command order.
constexpr std::string_view kEventDefaults[] = {"listen", "unlisten", "emit", "emit_to"};
constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
// All five image commands are defaults, so the group lists every allow- record but none of the
// deny- records.
constexpr std::string_view kImageDefaults[] = {"new", "from_bytes", "from_path", "rgba", "size"};
constexpr std::string_view kMenuCommands[] = {"append",
                                              "create_default",
                                              "get",
                                              "insert",
                                              "is_checked",
                                              "is_enabled",
                                              "items",
                                              "new",
                                              "popup",
                                              "prepend",
                                              "remove",
                                              "remove_at",
                                              "set_accelerator",
                                              "set_as_app_menu",
                                              "set_as_help_menu_for_nsapp",
                                              "set_as_window_menu",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_checked",
                                              "set_enabled",
                                              "set_icon",
                                              "set_text",
                                              "text"};
// All 22 menu commands, listed in the order the default group should show them rather than in the
// byte order of kMenuCommands.
constexpr std::string_view kMenuDefaults[] = {"new",
                                              "append",
                                              "prepend",
                                              "insert",
                                              "remove",
                                              "remove_at",
                                              "items",
                                              "get",
                                              "popup",
                                              "create_default",
                                              "set_as_app_menu",
                                              "set_as_window_menu",
                                              "text",
                                              "set_text",
                                              "is_enabled",
                                              "set_enabled",
                                              "set_accelerator",
                                              "set_as_windows_menu_for_nsapp",
                                              "set_as_help_menu_for_nsapp",
                                              "is_checked",
                                              "set_checked",
                                              "set_icon"};
constexpr std::string_view kPathCommands[] = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kPathDefaults[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};
// A single command, so this manifest ends up with exactly "allow-close", "deny-close" and a
// default group holding "allow-close".
constexpr std::string_view kResourcesCommands[] = {"close"};
constexpr std::string_view kResourcesDefaults[] = {"close"};
constexpr std::string_view kTrayCommands[] = {"get_by_id",
                                              "new",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_icon_as_template",
                                              "set_menu",
                                              "set_show_menu_on_left_click",
                                              "set_temp_dir_path",
                                              "set_title",
                                              "set_tooltip",
                                              "set_visible"};
constexpr std::string_view kTrayDefaults[] = {"new",
                                              "get_by_id",
                                              "remove_by_id",
                                              "set_icon",
                                              "set_menu",
                                              "set_tooltip",
                                              "set_title",
                                              "set_visible",
                                              "set_temp_dir_path",
                                              "set_icon_as_template",
                                              "set_show_menu_on_left_click"};
constexpr std::string_view kWebviewCommands[] = {"clear_all_browsing_data",
                                                 "create_webview",
                                                 "create_webview_window",
                                                 "get_all_webviews",
                                                 "internal_toggle_devtools",
                                                 "print",
                                                 "reparent",
                                                 "set_webview_auto_resize",
                                                 "set_webview_background_color",
                                                 "set_webview_focus",
                                                 "set_webview_position",
                                                 "set_webview_size",
                                                 "set_webview_zoom",
                                                 "webview_close",
                                                 "webview_hide",
                                                 "webview_position",
                                                 "webview_show",
                                                 "webview_size"};
// Only four of the eighteen webview commands are defaults; the other fourteen have records but no
// default membership.
constexpr std::string_view kWebviewDefaults[] = {"get_all_webviews", "webview_position",
                                                 "webview_size", "internal_toggle_devtools"};
constexpr std::string_view kWindowCommands[] = {"available_monitors",
                                                "center",
                                                "close",
                                                "create",
                                                "current_monitor",
                                                "cursor_position",
                                                "destroy",
                                                "get_all_windows",
                                                "hide",
                                                "inner_position",
                                                "inner_size",
                                                "internal_toggle_maximize",
                                                "is_always_on_top",
                                                "is_closable",
                                                "is_decorated",
                                                "is_enabled",
                                                "is_focused",
                                                "is_fullscreen",
                                                "is_maximizable",
                                                "is_maximized",
                                                "is_minimizable",
                                                "is_minimized",
                                                "is_resizable",
                                                "is_visible",
                                                "maximize",
                                                "minimize",
                                                "monitor_from_point",
                                                "outer_position",
                                                "outer_size",
                                                "primary_monitor",
                                                "request_user_attention",
                                                "scale_factor",
                                                "set_always_on_bottom",
                                                "set_always_on_top",
                                                "set_background_color",
                                                "set_badge_count",
                                                "set_badge_label",
                                                "set_closable",
                                                "set_content_protected",
                                                "set_cursor_grab",
                                                "set_cursor_icon",
                                                "set_cursor_position",
                                                "set_cursor_visible",
                                                "set_decorations",
                                                "set_effects",
                                                "set_enabled",
                                                "set_focus",
                                                "set_focusable",
                                                "set_fullscreen",
                                                "set_icon",
                                                "set_ignore_cursor_events",
                                                "set_max_size",
                                                "set_maximizable",
                                                "set_min_size",
                                                "set_minimizable",
                                                "set_overlay_icon",
                                                "set_position",
                                                "set_progress_bar",
                                                "set_resizable",
                                                "set_shadow",
                                                "set_simple_fullscreen",
                                                "set_size",
                                                "set_size_constraints",
                                                "set_skip_taskbar",
                                                "set_theme",
                                                "set_title",
                                                "set_title_bar_style",
                                                "set_visible_on_all_workspaces",
                                                "show",
                                                "start_dragging",
                                                "start_resize_dragging",
                                                "theme",
                                                "title",
                                                "toggle_maximize",
                                                "unmaximize",
                                                "unminimize"};
// 26 of the 76 window commands, giving 152 records but a 26-member default group. Note that
// "internal_toggle_maximize" is here while "toggle_maximize" is not.
constexpr std::string_view kWindowDefaults[] = {"get_all_windows",    "scale_factor",
                                                "inner_position",     "outer_position",
                                                "inner_size",         "outer_size",
                                                "is_fullscreen",      "is_minimized",
                                                "is_maximized",       "is_focused",
                                                "is_decorated",       "is_resizable",
                                                "is_maximizable",     "is_minimizable",
                                                "is_closable",        "is_visible",
                                                "is_enabled",         "title",
                                                "current_monitor",    "primary_monitor",
                                                "monitor_from_point", "available_monitors",
                                                "cursor_position",    "theme",
                                                "is_always_on_top",   "internal_toggle_maximize"};
constexpr std::string_view kNotificationCommands[] = {"batch",
                                                      "cancel",
                                                      "check_permissions",
                                                      "create_channel",
                                                      "delete_channel",
                                                      "get_active",
                                                      "get_pending",
                                                      "is_permission_granted",
                                                      "list_channels",
                                                      "notify",
                                                      "permission_state",
                                                      "register_action_types",
                                                      "register_listener",
                                                      "remove_active",
                                                      "request_permission",
                                                      "show"};
constexpr std::string_view kNotificationDefaults[] = {"is_permission_granted",
                                                      "request_permission",
                                                      "notify",
                                                      "register_action_types",
                                                      "register_listener",
                                                      "cancel",
                                                      "get_pending",
                                                      "remove_active",
                                                      "get_active",
                                                      "check_permissions",
                                                      "show",
                                                      "batch",
                                                      "list_channels",
                                                      "delete_channel",
                                                      "create_channel",
                                                      "permission_state"};
constexpr std::string_view kOpenerCommands[] = {"open_path", "open_url", "reveal_item_in_dir"};
// "open_path" is left out: it gets allow-open-path and deny-open-path records but no default
// membership. The hook later appends "allow-default-urls", so the opener group ends up with three
// members.
constexpr std::string_view kOpenerDefaults[] = {"open_url", "reveal_item_in_dir"};
constexpr std::string_view kShellCommands[] = {"execute", "kill", "open", "spawn", "stdin_write"};
// Only "open" is a default here; execute, kill, spawn and stdin_write exist as records alone.
constexpr std::string_view kShellDefaults[] = {"open"};
constexpr std::string_view kUpdaterCommands[] = {"check", "download", "download_and_install",
                                                 "install"};
// All four updater commands are defaults, in an order that puts "download_and_install" last.
constexpr std::string_view kUpdaterDefaults[] = {"check", "download", "install",
                                                 "download_and_install"};

// "core" holds no records; its default group gathers these groups' default groups.
constexpr std::string_view kCoreDefaultGroups[] = {"path",  "event",     "window", "webview", "app",
                                                   "image", "resources", "menu",   "tray"};

// One manifest as the tables describe it. Both spans view the static arrays above, so an entry
// stays valid for the program's life and holds no copies of the names.
struct ManifestTable {
    std::string_view key;
    std::span<const std::string_view> commands;
    std::span<const std::string_view> default_commands;
    // Called by expand after every allow-/deny- record and default member is in place. The hook
    // may therefore append to the end of the group and dereference default_group, which expand
    // always sets.
    void (*extend)(PluginPermissions&) = nullptr;  // records and members of any other form
};

// Appends one colon-qualified member per name, e.g. "path" gives "core:path:default", in
// kCoreDefaultGroups order. The "core" table has no commands or defaults, so these nine are its
// whole default group and it has no records at all. The arrow dereference relies on expand having
// set default_group first.
void gather_core_defaults(PluginPermissions& manifest) {
    for (const auto group : kCoreDefaultGroups) {
        manifest.default_group->members.push_back("core:" + std::string(group) + ":default");
    }
}

ScopeItem url_item(std::string_view url) {
    return single_member_map("url", ScopeItem{std::string(url)});
}

// The opener's own address scope, which no grant uses (grants carry their own scope).
void add_default_urls(PluginPermissions& manifest) {
    // A record that names no command and only carries an allow scope of four address patterns. No
    // opener command hyphenates to "default-urls", so this identifier cannot replace a generated
    // record.
    insert_permission(
        manifest.permissions,
        PermissionRecord{.identifier = "allow-default-urls",
                         .scope_allow = std::vector{url_item("mailto:*"), url_item("tel:*"),
                                                    url_item("http://*"), url_item("https://*")}});
    // Appended after allow-open-url and allow-reveal-item-in-dir, so it is the last of the opener
    // group's three members.
    manifest.default_group->members.emplace_back("allow-default-urls");
}

// Fourteen entries, expanded in this order by build_permission_catalogue. The catalogue is a
// std::map, so its own iteration runs by key whatever the order here; this order matters only for
// manifest_commands' first-match search. The "core" entry's empty braces give empty spans.
const ManifestTable kManifests[] = {
    {"core", {}, {}, gather_core_defaults},
    {"core:app", kAppCommands, kAppDefaults},
    {"core:event", kEventCommands, kEventDefaults},
    {"core:image", kImageCommands, kImageDefaults},
    {"core:menu", kMenuCommands, kMenuDefaults},
    {"core:path", kPathCommands, kPathDefaults},
    {"core:resources", kResourcesCommands, kResourcesDefaults},
    {"core:tray", kTrayCommands, kTrayDefaults},
    {"core:webview", kWebviewCommands, kWebviewDefaults},
    {"core:window", kWindowCommands, kWindowDefaults},
    {"notification", kNotificationCommands, kNotificationDefaults},
    {"opener", kOpenerCommands, kOpenerDefaults, add_default_urls},
    {"shell", kShellCommands, kShellDefaults},
    {"updater", kUpdaterCommands, kUpdaterDefaults},
};

// "set_app_theme" gives "set-app-theme".
std::string hyphenated(std::string_view command) {
    // Copies the name, then swaps each underscore for a hyphen in place. Every other character is
    // kept and the length never changes.
    std::string text(command);
    for (char& c : text) {
        c = c == '_' ? '-' : c;
    }
    return text;
}

// For "core:resources" this returns a group "default" with member "allow-close", plus the records
// "allow-close" (commands_allowed {"close"}) and "deny-close" (commands_denied {"close"}).
PluginPermissions expand(const ManifestTable& table) {
    // The default group exists for every manifest, even one with no default commands. Its
    // description stays empty, and further_groups and global_scope_schema stay unset.
    PluginPermissions manifest{.default_group = PermissionGroup{.identifier = "default"}};
    // Members are plain identifier strings added in the defaults array's order. Nothing here
    // checks that each one matches a record the next loop creates.
    for (const auto command : table.default_commands) {
        manifest.default_group->members.push_back("allow-" + hyphenated(command));
    }
    // Two records per command, so a manifest of n commands holds 2n records plus whatever the hook
    // adds. insert_permission replaces on a repeated identifier, so a name listed twice would
    // still leave one pair.
    for (const auto command : table.commands) {
        const std::string name(command);
        // Only the identifier is hyphenated: "set_app_theme" gives the record
        // "allow-set-app-theme" whose commands_allowed holds "set_app_theme".
        insert_permission(manifest.permissions, {.identifier = "allow-" + hyphenated(command),
                                                 .commands_allowed = {name}});
        insert_permission(manifest.permissions,
                          {.identifier = "deny-" + hyphenated(command), .commands_denied = {name}});
    }
    // Only the "core" and "opener" entries set a hook; every other table ends with its generated
    // records.
    if (table.extend != nullptr) {
        table.extend(manifest);
    }
    return manifest;
}

}  // namespace

// Linear search through kManifests, returning the first entry whose key matches exactly. The span
// views static storage, so a caller may keep it indefinitely.
std::span<const std::string_view> manifest_commands(std::string_view key) {
    for (const auto& table : kManifests) {
        if (table.key == key) {
            return table.commands;
        }
    }
    // Reached only for a key with no entry. "core" also yields an empty span, but from its own
    // empty table.
    return {};
}

// Expands every table afresh on each call and returns an independent catalogue by value.
PermissionCatalogue build_permission_catalogue() {
    PermissionCatalogue catalogue;
    for (const auto& table : kManifests) {
        // The key is copied into an owning string because the catalogue keeps its keys, while the
        // table holds only a view.
        insert_plugin_permissions(catalogue, std::string(table.key), expand(table));
    }
    return catalogue;
}

}  // namespace quillmere
