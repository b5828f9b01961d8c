// Native objects handed to a page under numeric ids, until the page closes them or the
// process exits.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>

#include "support/poisonable_lock.hpp"

namespace velto {

using ResourceId = std::uint32_t;

class HandleTable {
  public:
    template <class T>
    ResourceId add(std::shared_ptr<T> object) {
        auto table = table_.lock();
        const ResourceId id = table->next_id++;
        table->entries.emplace(id, Entry{std::type_index(typeid(T)), std::move(object)});
        return id;
    }

    // Null for an unknown id or an object of another type.
    template <class T>
    std::shared_ptr<T> get(ResourceId id) const {
        auto table = table_.lock();
        const auto found = table->entries.find(id);
        if (found == table->entries.end() || found->second.type != typeid(T)) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(found->second.object);
    }

    // False for an unknown id.
    bool close(ResourceId id);
    // Releases everything it holds; the objects go after the lock is given up, so one that
    // reaches back into the table cannot deadlock.
    void clear();
    std::size_t size() const;

  private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    struct Table {
        ResourceId next_id = 1;
        std::map<ResourceId, Entry> entries;
    };
    mutable PoisonableLock<Table> table_{"poisoned resources table"};
};

}  // namespace velto
