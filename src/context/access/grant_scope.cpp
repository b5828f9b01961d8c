/*
 * Files a grant scope under its number, overwriting any scope that number already held.
 */
#include "context/access/grant_scope.hpp"

namespace quillmere {

void insert_grant_scope(CommandScopes& scopes, std::uint64_t number, GrantScope scope) {
    scopes.insert_or_assign(number, std::move(scope));
}

}  // namespace quillmere
