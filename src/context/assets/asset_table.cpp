/*
 * Implements the two AssetTable lookups that do more than return a stored view.
 */
#include "context/assets/asset_table.hpp"

#include "context/assets/asset_decompression.hpp"

namespace quillmere {

// Each call decodes the stream afresh and caches nothing, so the caller owns the returned bytes.
std::optional<std::vector<std::uint8_t>> AssetTable::lookup_asset(std::string_view key) const {
    const AssetEntry* entry = perfect_hash_find(files_, key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return decompress_asset(entry->value);
}

// A page path without an entry of its own gets only the table-wide hashes.
std::vector<ScriptHash> AssetTable::list_script_hashes(std::string_view page_path) const {
    std::vector<ScriptHash> hashes(script_hashes_.begin(), script_hashes_.end());
    if (const auto* page = perfect_hash_find(page_hashes_, page_path)) {
        hashes.insert(hashes.end(), page->value.begin(), page->value.end());
    }
    return hashes;
}

}  // namespace quillmere
