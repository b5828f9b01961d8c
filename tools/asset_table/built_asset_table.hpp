// An asset table built in memory from file contents: what the build step emits into the
// program image, and what tests use as a table of their own.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "asset_table/compiled_table.hpp"
#include "context/assets/asset_table.hpp"

namespace quillmere {

class BuiltAssetTable final : public Assets {
  public:
    // Compresses every file, hashes the ".js" ones in the order given and places the keys.
    static std::expected<std::unique_ptr<BuiltAssetTable>, std::string> build(
        std::vector<AssetFile> files, int quality = kTableQuality);

    BuiltAssetTable(const BuiltAssetTable&) = delete;
    BuiltAssetTable& operator=(const BuiltAssetTable&) = delete;

    const AssetTable& table() const { return table_; }
    const CompiledTable& compiled() const { return parts_; }

    void setup_assets() override {}
    std::optional<std::vector<std::uint8_t>> lookup_asset(std::string_view key) const override {
        return table_.lookup_asset(key);
    }
    std::span<const AssetEntry> list_assets() const override { return table_.list_assets(); }
    std::vector<ScriptHash> list_script_hashes(std::string_view page_path) const override {
        return table_.list_script_hashes(page_path);
    }

  private:
    explicit BuiltAssetTable(CompiledTable parts);
    std::vector<AssetEntry> make_entries() const;
    std::vector<ScriptHash> make_script_hashes() const;
    AssetTable make_table() const;

    CompiledTable parts_;
    std::vector<AssetEntry> entries_;
    std::vector<ScriptHash> script_hashes_;
    AssetTable table_;  // views of the members above, so it comes last
};

}  // namespace quillmere
