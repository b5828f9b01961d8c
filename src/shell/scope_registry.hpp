// Command scopes converted into the plug-ins' own forms, filled as commands first ask for them.
#pragma once

#include <any>
#include <map>
#include <typeindex>
#include <utility>

#include "support/poisonable_lock.hpp"

namespace velto {

class ScopeRegistry {
  public:
    using Key = std::pair<std::type_index, std::uint64_t>;

    PoisonableLock<std::map<Key, std::any>>& entries() { return entries_; }

  private:
    PoisonableLock<std::map<Key, std::any>> entries_{"poisoned scope registry"};
};

}  // namespace velto
