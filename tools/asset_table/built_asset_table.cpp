/*
 * Compiles the files into a CompiledTable and keeps it, then builds from its parts the entries,
 * the script hashes and the AssetTable that the Assets overrides answer from. Each piece is made
 * in the constructor's initialiser list, in the order the members are declared.
 */
#include "asset_table/built_asset_table.hpp"

namespace quillmere {

std::expected<std::unique_ptr<BuiltAssetTable>, std::string> BuiltAssetTable::build(
    std::vector<AssetFile> files, int quality) {
    auto compiled = compile_asset_table(std::move(files), {.quality = quality});
    if (!compiled) {
        return std::unexpected(compiled.error());
    }
    // The constructor is private, so std::make_unique cannot reach it and the object is made with
    // new.
    return std::unique_ptr<BuiltAssetTable>(new BuiltAssetTable(std::move(*compiled)));
}

// Members are initialised in declaration order. make_entries reads parts_, and make_table reads
// entries_ and script_hashes_, so each runs only after what it reads exists.
BuiltAssetTable::BuiltAssetTable(CompiledTable parts)
    : parts_(std::move(parts)),
      entries_(make_entries()),
      script_hashes_(make_script_hashes()),
      table_(make_table()) {}

std::vector<AssetEntry> BuiltAssetTable::make_entries() const {
    std::vector<AssetEntry> entries;
    for (std::size_t i = 0; i < parts_.keys.size(); ++i) {
        // keys and streams have equal length and share an index, so entry i pairs the i-th key
        // with its own stream.
        entries.push_back({parts_.keys[i], parts_.streams[i]});
    }
    return entries;
}

std::vector<ScriptHash> BuiltAssetTable::make_script_hashes() const {
    std::vector<ScriptHash> hashes;
    for (const std::string& text : parts_.script_hashes) {
        // Every compiled hash is tagged as a script hash.
        hashes.push_back({ScriptHashKind::script, text});
    }
    return hashes;
}

AssetTable BuiltAssetTable::make_table() const {
    return AssetTable({parts_.hash_key, parts_.displacements, entries_}, script_hashes_,
                      {parts_.hash_key, {}, {}});
}

}  // namespace quillmere
