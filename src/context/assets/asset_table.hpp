// The embedded web client: a perfect-hash map of Brotli streams kept in the program image.
#pragma once

#include "context/assets/assets.hpp"

namespace quillmere {

using AssetFileMap = PerfectHashMap<AssetBytes>;
using PageHashMap = PerfectHashMap<std::span<const ScriptHash>>;

// An Assets implementation over constant data. It holds only views: a perfect-hash file map, a
// table-wide list of script hashes and a per-page hash map, all set by a constexpr constructor so
// a table can be built at compile time. Lookups go through perfect_hash_find, and files come back
// decoded.
class AssetTable final : public Assets {
  public:
    constexpr AssetTable(AssetFileMap files, std::span<const ScriptHash> script_hashes,
                         PageHashMap page_hashes)
        : files_(files), script_hashes_(script_hashes), page_hashes_(page_hashes) {}

    // There is nothing to prepare, because the data is complete from construction.
    void setup_assets() override {}
    std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view key) const override;
    std::span<const AssetEntry> list_assets() const override { return files_.entries; }
    std::vector<ScriptHash> list_script_hashes(std::string_view page_path) const override;

    const AssetFileMap& files() const { return files_; }
    std::span<const ScriptHash> script_hashes() const { return script_hashes_; }
    const PageHashMap& page_hashes() const { return page_hashes_; }

  private:
    AssetFileMap files_;
    std::span<const ScriptHash> script_hashes_;
    PageHashMap page_hashes_;
};

}  // namespace quillmere
