/*
 * Builds the rules by moving in each resolved part and giving every command scope number an empty
 * store of converted forms.
 */
#include "context/access/access_rules.hpp"

namespace quillmere {

AccessRules new_access_rules(PermissionCatalogue catalogue, ResolvedAccess resolved) {
    AccessRules rules;
    rules.catalogue_ = std::move(catalogue);
    rules.allowed_commands_ = std::move(resolved.allowed_commands);
    rules.denied_commands_ = std::move(resolved.denied_commands);
    rules.scopes_.command_scopes = std::move(resolved.command_scopes);
    rules.scopes_.global_scopes = std::move(resolved.global_scopes);
    // Without a store entry, command_scope would answer empty lists for a number that has a scope.
    for (const auto& [number, scope] : rules.scopes_.command_scopes) {
        rules.scopes_.converted_command_scopes.try_emplace(number);
    }
    rules.has_application_manifest_ = resolved.has_application_manifest;
    return rules;
}

}  // namespace quillmere
