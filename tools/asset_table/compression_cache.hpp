// Compressed streams kept between builds, one file per input, keyed by a digest of the
// file's contents and of the settings that made the stream, so that a build recompresses only
// the files that changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class CompressionCache {
  public:
    explicit CompressionCache(std::filesystem::path directory);

    // `settings` names everything besides the contents that shapes the stream.
    static std::string key_of(std::string_view settings, std::span<const std::uint8_t> contents);

    // Safe from several threads at once.
    std::optional<std::vector<std::uint8_t>> find(const std::string& key);
    void store(const std::string& key, std::span<const std::uint8_t> stream);

    // Removes every entry that this build neither found nor stored.
    void remove_unused();

  private:
    std::filesystem::path directory_;
    std::mutex mutex_;
    std::set<std::string> used_;
};

}  // namespace quillmere
