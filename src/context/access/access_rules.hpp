// Which page may call which native command in which window, and with which scope. Built once
// at start and kept behind the lock of LockedAccessRules, under which every check and scope
// lookup runs, so the record itself stays plain.
#pragma once

#include <cstdint>
#include <string_view>

#include "context/access/command_grant.hpp"
#include "context/access/permission_catalogue.hpp"
#include "context/access/scope_store.hpp"

namespace quillmere {

// The grants as the context builder resolved them.
struct ResolvedAccess {
    CommandGrantMap allowed_commands{};
    CommandGrantMap denied_commands{};
    CommandScopes command_scopes{};
    std::map<std::string, GrantScope, std::less<>> global_scopes{};
    bool has_application_manifest = false;
};

class AccessRules {
  public:
    const PermissionCatalogue& catalogue() const { return catalogue_; }
    const CommandGrantMap& allowed_commands() const { return allowed_commands_; }
    const CommandGrantMap& denied_commands() const { return denied_commands_; }
    const ScopeStore& scopes() const { return scopes_; }
    // True when the catalogue holds a manifest for the application's own commands; the
    // check then applies to names without the "plugin:" prefix too.
    bool has_application_manifest() const { return has_application_manifest_; }

    // The numbered scope converted to `Entry`, converted on first use and kept. A number
    // without a scope (no grant carries one) gives empty lists.
    template <ScopeEntry Entry>
    ScopeLookup<Entry> command_scope(std::uint64_t number) {
        const auto scope = scopes_.command_scopes.find(number);
        const auto store = scopes_.converted_command_scopes.find(number);
        if (scope == scopes_.command_scopes.end() ||
            store == scopes_.converted_command_scopes.end()) {
            return std::make_shared<const ConvertedScope<Entry>>();
        }
        return store->second.template get<Entry>(scope->second);
    }

    // The plug-in's global scope converted to `Entry`; empty lists when it has none.
    template <ScopeEntry Entry>
    ScopeLookup<Entry> global_scope(std::string_view plugin_key) {
        const auto scope = scopes_.global_scopes.find(plugin_key);
        if (scope == scopes_.global_scopes.end()) {
            return std::make_shared<const ConvertedScope<Entry>>();
        }
        return scopes_.converted_global_scopes.template get<Entry>(scope->second, plugin_key);
    }

  private:
    friend AccessRules new_access_rules(PermissionCatalogue catalogue, ResolvedAccess resolved);
    AccessRules() = default;

    PermissionCatalogue catalogue_;
    CommandGrantMap allowed_commands_;
    CommandGrantMap denied_commands_;
    ScopeStore scopes_;
    bool has_application_manifest_ = false;
};

// Joins the catalogue and the resolved grants; every command scope gets its store of
// converted forms. Cannot fail.
AccessRules new_access_rules(PermissionCatalogue catalogue, ResolvedAccess resolved);

}  // namespace quillmere
