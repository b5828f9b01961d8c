// Shared state keyed by its type: the shell's own and what plug-ins put there at set-up.
#pragma once

#include <map>
#include <memory>
#include <typeindex>

#include "support/poisonable_lock.hpp"

namespace velto {

class StateStore {
  public:
    // False (and the store unchanged) when a value of that type is there already.
    template <class T>
    bool put(std::shared_ptr<T> value) {
        auto values = values_.lock();
        return values->emplace(std::type_index(typeid(T)), std::move(value)).second;
    }

    template <class T>
    std::shared_ptr<T> get() const {
        auto values = values_.lock();
        const auto found = values->find(std::type_index(typeid(T)));
        if (found == values->end()) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(found->second);
    }

  private:
    mutable PoisonableLock<std::map<std::type_index, std::shared_ptr<void>>> values_{
        "poisoned state store"};
};

}  // namespace velto
