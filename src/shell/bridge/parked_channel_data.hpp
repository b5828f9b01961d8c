// Channel payloads too large to push into a page, kept until the page fetches them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "shell/bridge/channel_data.hpp"

namespace velto {

// One per process, in the shell's state; ids come from one counter starting at 0.
class ParkedChannelData {
  public:
    std::uint32_t park(ChannelData data);
    // Removes and returns the entry: each payload is fetched once.
    std::optional<ChannelData> take(std::uint32_t id);

  private:
    std::atomic<std::uint32_t> next_id_{0};
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, ChannelData> entries_;
};

}  // namespace velto
