// The scope attached to grants: what a command may act on, and what it may not.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "context/access/scope_item.hpp"

namespace quillmere {

struct GrantScope {
    std::vector<ScopeItem> allow{};
    std::vector<ScopeItem> deny{};

    bool operator==(const GrantScope&) const = default;
};

// Numbered scopes, named by the scope number a grant carries.
using CommandScopes = std::map<std::uint64_t, GrantScope>;

// Adds or replaces the scope under `number`.
void insert_grant_scope(CommandScopes& scopes, std::uint64_t number, GrantScope scope);

}  // namespace quillmere
