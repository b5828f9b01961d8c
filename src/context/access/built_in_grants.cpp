/*
 * Turns compact tables of granted commands into the command grant map. Each group name and command
 * name form the key "plugin:<group>|<command>". Each command gets copies of one standard grant
 * list, repeated once or twice and stamped with the command's scope number. The standard list is
 * built once per build_command_grants call from the service sites, so its two remote patterns and
 * the label patterns are parsed once per call. Adding a command means adding a row to its group's
 * table; a new group also needs an entry in kGrantedGroups.
 */
#include "context/access/built_in_grants.hpp"

#include <optional>
#include <span>

#include "context/unwrap_built_in.hpp"
#include "quillmere/build_settings.hpp"

namespace quillmere {
namespace {

// `times` counts copies of the standard list. With its three entries, kOnce gives a command three
// grants and kTwice gives it six equal ones, so a request that passes one entry matches it twice.
constexpr unsigned kOnce = 1;   // the standard grant
constexpr unsigned kTwice = 2;  // the standard grant, then the same again

// One row of a group table. A row without a scope number gives grants whose scope_number is empty.
struct GrantedCommand {
    std::string_view name;
    unsigned times = kOnce;
    std::optional<std::uint64_t> scope_number = std::nullopt;
};

// Rows hold only the part after "|"; build_command_grants adds "plugin:app|" in front.
constexpr GrantedCommand kAppGrants[] = {{"bundle_type", kOnce},
                                         {"identifier", kOnce},
                                         {"name", kOnce},
                                         {"register_listener", kOnce},
                                         {"remove_listener", kOnce},
                                         {"velto_version", kOnce},
                                         {"version", kOnce}};
constexpr GrantedCommand kEventGrants[] = {
    {"emit", kOnce}, {"emit_to", kOnce}, {"listen", kOnce}, {"unlisten", kOnce}};
constexpr GrantedCommand kImageGrants[] = {
    {"from_bytes", kOnce}, {"from_path", kOnce}, {"new", kOnce}, {"rgba", kOnce}, {"size", kOnce}};
constexpr GrantedCommand kMenuGrants[] = {{"append", kOnce},
                                          {"create_default", kOnce},
                                          {"get", kOnce},
                                          {"insert", kOnce},
                                          {"is_checked", kOnce},
                                          {"is_enabled", kOnce},
                                          {"items", kOnce},
                                          {"new", kOnce},
                                          {"popup", kOnce},
                                          {"prepend", kOnce},
                                          {"remove", kOnce},
                                          {"remove_at", kOnce},
                                          {"set_accelerator", kOnce},
                                          {"set_as_app_menu", kOnce},
                                          {"set_as_help_menu_for_nsapp", kOnce},
                                          {"set_as_window_menu", kOnce},
                                          {"set_as_windows_menu_for_nsapp", kOnce},
                                          {"set_checked", kOnce},
                                          {"set_enabled", kOnce},
                                          {"set_icon", kOnce},
                                          {"set_text", kOnce},
                                          {"text", kOnce}};
// Four notification commands are granted twice: is_permission_granted, notify, request_permission
// and show.
constexpr GrantedCommand kNotificationGrants[] = {{"batch", kOnce},
                                                  {"cancel", kOnce},
                                                  {"check_permissions", kOnce},
                                                  {"create_channel", kOnce},
                                                  {"delete_channel", kOnce},
                                                  {"get_active", kOnce},
                                                  {"get_pending", kOnce},
                                                  {"is_permission_granted", kTwice},
                                                  {"list_channels", kOnce},
                                                  {"notify", kTwice},
                                                  {"permission_state", kOnce},
                                                  {"register_action_types", kOnce},
                                                  {"register_listener", kOnce},
                                                  {"remove_active", kOnce},
                                                  {"request_permission", kTwice},
                                                  {"show", kTwice}};
// This is the only row with a scope number. Each of its three grants carries kOpenUrlScope, which
// build_command_scopes fills with the https, http and mailto addresses.
constexpr GrantedCommand kOpenerGrants[] = {{"open_url", kOnce, kOpenUrlScope}};
constexpr GrantedCommand kPathGrants[] = {
    {"basename", kOnce}, {"dirname", kOnce},   {"extname", kOnce}, {"is_absolute", kOnce},
    {"join", kOnce},     {"normalize", kOnce}, {"resolve", kOnce}, {"resolve_directory", kOnce}};
constexpr GrantedCommand kResourcesGrants[] = {{"close", kOnce}};
constexpr GrantedCommand kShellGrants[] = {{"open", kOnce}};
constexpr GrantedCommand kTrayGrants[] = {{"get_by_id", kOnce},
                                          {"new", kOnce},
                                          {"remove_by_id", kOnce},
                                          {"set_icon", kOnce},
                                          {"set_icon_as_template", kOnce},
                                          {"set_menu", kOnce},
                                          {"set_show_menu_on_left_click", kOnce},
                                          {"set_temp_dir_path", kOnce},
                                          {"set_title", kOnce},
                                          {"set_tooltip", kOnce},
                                          {"set_visible", kOnce}};
constexpr GrantedCommand kUpdaterGrants[] = {
    {"check", kTwice}, {"download", kOnce}, {"download_and_install", kOnce}, {"install", kOnce}};
constexpr GrantedCommand kWebviewGrants[] = {
    {"create_webview", kOnce},   {"create_webview_window", kOnce},
    {"get_all_webviews", kOnce}, {"internal_toggle_devtools", kOnce},
    {"webview_position", kOnce}, {"webview_size", kOnce}};
// Most window commands are granted twice. create and the badge and overlay setters are granted
// once.
constexpr GrantedCommand kWindowGrants[] = {{"available_monitors", kTwice},
                                            {"create", kOnce},
                                            {"current_monitor", kTwice},
                                            {"cursor_position", kTwice},
                                            {"get_all_windows", kTwice},
                                            {"inner_position", kTwice},
                                            {"inner_size", kTwice},
                                            {"internal_toggle_maximize", kTwice},
                                            {"is_always_on_top", kTwice},
                                            {"is_closable", kTwice},
                                            {"is_decorated", kTwice},
                                            {"is_enabled", kTwice},
                                            {"is_focused", kTwice},
                                            {"is_fullscreen", kTwice},
                                            {"is_maximizable", kTwice},
                                            {"is_maximized", kTwice},
                                            {"is_minimizable", kTwice},
                                            {"is_minimized", kTwice},
                                            {"is_resizable", kTwice},
                                            {"is_visible", kTwice},
                                            {"monitor_from_point", kTwice},
                                            {"outer_position", kTwice},
                                            {"outer_size", kTwice},
                                            {"primary_monitor", kTwice},
                                            {"scale_factor", kTwice},
                                            {"set_badge_count", kOnce},
                                            {"set_badge_label", kOnce},
                                            {"set_overlay_icon", kOnce},
                                            {"theme", kTwice},
                                            {"title", kTwice}};

struct GrantedGroup {
    std::string_view name;  // as in "plugin:<name>|<command>"
    std::span<const GrantedCommand> commands;
};

// Each group name becomes the middle of the key. For example, group "window" with row "title"
// gives "plugin:window|title", which gets six grants.
constexpr GrantedGroup kGrantedGroups[] = {
    {"app", kAppGrants},
    {"event", kEventGrants},
    {"image", kImageGrants},
    {"menu", kMenuGrants},
    {"notification", kNotificationGrants},
    {"opener", kOpenerGrants},
    {"path", kPathGrants},
    {"resources", kResourcesGrants},
    {"shell", kShellGrants},
    {"tray", kTrayGrants},
    {"updater", kUpdaterGrants},
    {"webview", kWebviewGrants},
    {"window", kWindowGrants},
};

// Both patterns go into every entry of the standard list. access_check accepts a request whose
// window label matches either of them.
constexpr std::string_view kWindowLabels[] = {"main", "meeting-*"};

// The standard grant: own pages, sub-domains, development site, each in the windows "main"
// and "meeting-*". Its patterns are parsed once; copies share their compiled forms.
std::vector<CommandGrant> standard_grant(const ServiceSites& sites) {
    // The parsed label patterns are kept in one local vector, which each of the three entries
    // below copies.
    std::vector<LabelPattern> window_labels;
    for (const auto label : kWindowLabels) {
        window_labels.push_back(unwrap_built_in(velto::parse_label_pattern(label)));
    }
    std::vector<CommandGrant> grant;
    // The list keeps this order: own pages, then sub-domains, then the development site. grants_of
    // repeats it in blocks, and MatchedGrants keeps stored order, so a kTwice command lists own
    // pages, sub-domains, development site, then the same three again.
    grant.push_back({.origin = OwnPages{}, .window_labels = window_labels});
    // What happens when a pattern fails to parse is decided by unwrap_built_in, as it is for the
    // label patterns above.
    grant.push_back(
        {.origin = unwrap_built_in(velto::parse_origin_pattern(sub_domain_pattern_text(sites))),
         .window_labels = window_labels});
    grant.push_back(
        {.origin = unwrap_built_in(velto::parse_origin_pattern(development_pattern_text(sites))),
         .window_labels = window_labels});
    return grant;
}

std::vector<CommandGrant> grants_of(const GrantedCommand& command,
                                    const std::vector<CommandGrant>& standard) {
    std::vector<CommandGrant> grants;
    // The reserve is exact: for times 2 and three standard entries it reserves 6, and the loops
    // push six copies.
    grants.reserve(command.times * standard.size());
    for (unsigned time = 0; time < command.times; ++time) {
        for (const CommandGrant& entry : standard) {
            grants.push_back(entry);
            // The scope is set on each copy and not on `standard`, so one command's scope number
            // never reaches another command's grants. A row without a number writes an empty
            // optional.
            grants.back().scope_number = command.scope_number;
        }
    }
    return grants;
}

}  // namespace

ServiceSites built_in_service_sites() {
    return {.domain = build::kServiceDomain, .development_host = build::kDevelopmentHost};
}

std::string sub_domain_pattern_text(const ServiceSites& sites) {
    return "https://*." + std::string(sites.domain) + "/*";
}

std::string development_pattern_text(const ServiceSites& sites) {
    return "https://" + std::string(sites.development_host) + ":3000/*";
}

// `standard` is built once and handed to grants_of for every row, so each command receives copies
// of the same three entries.
CommandGrantMap build_command_grants(const ServiceSites& sites) {
    const std::vector<CommandGrant> standard = standard_grant(sites);
    CommandGrantMap map;
    for (const auto& group : kGrantedGroups) {
        for (const auto& command : group.commands) {
            // The key is built by concatenation. For example, group "opener" and row "open_url"
            // give "plugin:opener|open_url", with three grants carrying scope 1.
            insert_command_grants(
                map, "plugin:" + std::string(group.name) + "|" + std::string(command.name),
                grants_of(command, standard));
        }
    }
    return map;
}

}  // namespace quillmere
