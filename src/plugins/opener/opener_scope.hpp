// The opener scope of one request: the entries of the command scopes that the matched grants
// name, then those of the plug-in's global scope. Deny entries are tried first.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "context/access/locked_access_rules.hpp"
#include "plugins/opener/opener_scope_entry.hpp"
#include "shell/commands/invocation.hpp"

namespace velto {

struct OpenerScope {
    std::vector<OpenerScopeEntry> allow;
    std::vector<OpenerScopeEntry> deny;

    // No deny entry matches and some allow entry does.
    bool permits(OpenerScopeEntry::Kind kind, std::string_view text,
                 const std::optional<std::string>& with) const;
};

// Reads the scopes through the rules' lock; "error deserializing scope: {}" when an item does
// not read as an entry.
std::expected<OpenerScope, std::string> opener_scope(const quillmere::LockedAccessRules& rules,
                                                     const MatchedGrants* grants);

}  // namespace velto
