/*
 * Removes entries by id or all at once, and counts them, each under the table's poisonable lock.
 */
#include "shell/state/handle_table.hpp"

namespace velto {

bool HandleTable::close(ResourceId id) {
    // Declared before the lock so it is destroyed after the lock guard, letting the released
    // object run its destructor with the table unlocked, as clear does.
    std::shared_ptr<void> released;
    auto table = table_.lock();
    const auto found = table->entries.find(id);
    if (found == table->entries.end()) {
        return false;
    }
    released = std::move(found->second.object);
    table->entries.erase(found);
    return true;
}

void HandleTable::clear() {
    std::map<ResourceId, Entry> released;
    {
        auto table = table_.lock();
        // The entries leave the table inside this scope; they are destroyed when `released` goes
        // at the function's end, after the lock.
        released.swap(table->entries);
    }
}

std::size_t HandleTable::size() const {
    return table_.lock()->entries.size();
}

}  // namespace velto
