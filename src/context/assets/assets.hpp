// What the shell sees of the web client's files, so that a test or an end-to-end build can
// hand it a table of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "context/assets/perfect_hash.hpp"
#include "context/assets/script_hash.hpp"

namespace quillmere {

using AssetBytes = std::span<const std::uint8_t>;
// A table key ("/index.html") and the file's Brotli stream.
using AssetEntry = PerfectHashEntry<AssetBytes>;

class Assets {
  public:
    virtual ~Assets() = default;

    virtual void setup_assets() = 0;
    // The uncompressed file: none when the key is absent or its stream does not decode.
    virtual std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view key) const = 0;
    // Every (key, compressed bytes) pair, in entry order.
    virtual std::span<const AssetEntry> list_assets() const = 0;
    // The table's script hashes followed by the page's own ones.
    virtual std::vector<ScriptHash> list_script_hashes(std::string_view page_path) const = 0;
};

}  // namespace quillmere
