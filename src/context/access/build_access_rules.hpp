// The access rules of the application context, built once from the built-in tables.
#pragma once

#include "context/access/access_rules.hpp"
#include "context/access/built_in_grants.hpp"

namespace quillmere {

// The permission catalogue, the command grants for `sites` and command scope 1 (the
// addresses "open_url" may open), joined by new_access_rules. A built-in pattern that does
// not parse throws velto::FatalError.
AccessRules build_access_rules(const ServiceSites& sites = built_in_service_sites());

// Command scope 1 alone, for rules built from other grants.
CommandScopes build_command_scopes();

}  // namespace quillmere
