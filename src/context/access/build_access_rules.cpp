/*
 * Builds the application's access rules from the built-in catalogue and grants, with command scope
 * 1 limiting the addresses open_url may open.
 */
#include "context/access/build_access_rules.hpp"

#include "context/access/built_in_permissions.hpp"

namespace quillmere {
namespace {

// Each allow entry is built with single_member_map under the key "url".
ScopeItem url_item(std::string_view url) {
    return single_member_map("url", ScopeItem{std::string(url)});
}

}  // namespace

// Web addresses over https and http and mail addresses; telephone addresses are left out.
CommandScopes build_command_scopes() {
    CommandScopes scopes;
    insert_grant_scope(
        scopes, kOpenUrlScope,
        GrantScope{.allow = {url_item("https://*"), url_item("http://*"), url_item("mailto:*")}});
    return scopes;
}

// The denied commands, global scopes and manifest flag keep their defaults. Nothing is denied, and
// only "plugin:" names are checked.
AccessRules build_access_rules(const ServiceSites& sites) {
    PermissionCatalogue catalogue = build_permission_catalogue();
    CommandGrantMap grants = build_command_grants(sites);
    return new_access_rules(std::move(catalogue),
                            ResolvedAccess{.allowed_commands = std::move(grants),
                                           .command_scopes = build_command_scopes()});
}

}  // namespace quillmere
