/*
 * Builds the opener scope of a request from the access rules and decides whether a target is
 * permitted. Entries from each matched grant's command scope are appended first, then those of the
 * plug-in's global scope. The first scope that fails to convert ends the build with its message.
 */
#include "plugins/opener/opener_scope.hpp"

#include <algorithm>

namespace velto {
namespace {

constexpr std::string_view kPluginKey = "opener";

// Appending keeps duplicates and order; since permits only asks whether any entry matches, neither
// one changes the outcome.
void append(OpenerScope& scope, const quillmere::ConvertedScope<OpenerScopeEntry>& converted) {
    scope.allow.insert(scope.allow.end(), converted.allow.begin(), converted.allow.end());
    scope.deny.insert(scope.deny.end(), converted.deny.begin(), converted.deny.end());
}

}  // namespace

bool OpenerScope::permits(OpenerScopeEntry::Kind kind, std::string_view text,
                          const std::optional<std::string>& with) const {
    const auto matches = [&](const OpenerScopeEntry& entry) {
        return entry.matches(kind, text, with);
    };
    // Deny wins: a target matched by both lists is refused, and an empty allow list refuses
    // everything.
    return std::ranges::none_of(deny, matches) && std::ranges::any_of(allow, matches);
}

std::expected<OpenerScope, std::string> opener_scope(const quillmere::LockedAccessRules& rules,
                                                     const MatchedGrants* grants) {
    OpenerScope scope;
    if (grants != nullptr) {
        for (const auto& grant : *grants) {
            // A grant without a scope number adds nothing.
            if (!grant.scope_number) {
                continue;
            }
            auto converted = rules.command_scope<OpenerScopeEntry>(*grant.scope_number);
            if (!converted) {
                return std::unexpected(converted.error().message);
            }
            append(scope, **converted);
        }
    }
    auto global = rules.global_scope<OpenerScopeEntry>(kPluginKey);
    if (!global) {
        return std::unexpected(global.error().message);
    }
    append(scope, **global);
    return scope;
}

}  // namespace velto
