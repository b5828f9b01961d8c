/*
 * Stores payloads under ids taken from an atomic counter, with a mutex around the map, so parking
 * and taking can run on different threads.
 */
#include "shell/bridge/parked_channel_data.hpp"

#include <utility>

namespace velto {

std::uint32_t ParkedChannelData::park(ChannelData data) {
    const std::uint32_t id = next_id_.fetch_add(1);
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(id, std::move(data));
    return id;
}

std::optional<ChannelData> ParkedChannelData::take(std::uint32_t id) {
    std::lock_guard lock(mutex_);
    auto entry = entries_.extract(id);
    if (entry.empty()) {
        return std::nullopt;
    }
    return std::move(entry.mapped());
}

}  // namespace velto
