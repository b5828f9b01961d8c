// Channel payloads too large to push into a page, kept until the page fetches them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/poisonable_lock.hpp"

namespace velto {

using ParkedBody = std::variant<std::string, std::vector<std::uint8_t>>;  // JSON text or bytes

class ParkedChannelData {
  public:
    std::uint32_t park(ParkedBody body) {
        const auto id = next_id_.fetch_add(1);
        entries_.lock()->emplace(id, std::move(body));
        return id;
    }

    // Removes and returns the entry; none when it is not there.
    std::optional<ParkedBody> take(std::uint32_t id) {
        auto entries = entries_.lock();
        const auto found = entries->find(id);
        if (found == entries->end()) {
            return std::nullopt;
        }
        auto body = std::move(found->second);
        entries->erase(found);
        return body;
    }

  private:
    std::atomic<std::uint32_t> next_id_{0};
    PoisonableLock<std::map<std::uint32_t, ParkedBody>> entries_{"poisoned channel data store"};
};

}  // namespace velto
