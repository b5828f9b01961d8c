// The build step's result before it is written out: keys in entry order with their streams,
// the hash key and displacements that place them, and the script hashes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table/asset_compression.hpp"
#include "context/assets/perfect_hash.hpp"

namespace quillmere {

class CompressionCache;

struct AssetFile {
    std::string key;  // "/index.html"
    std::vector<std::uint8_t> contents;
};

struct CompiledTable {
    std::uint64_t hash_key = 0;
    std::vector<Displacement> displacements;
    std::vector<std::string> keys;  // in entry order, with `streams`
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<std::string> script_hashes;  // of the ".js" files, in the order given
};

struct CompileSettings {
    int quality = kTableQuality;
    CompressionCache* cache = nullptr;  // none: every file is compressed
};

// What besides a file's contents shapes its stream; the cache keys by it with the contents.
std::string stream_settings_text(std::string_view key, int quality);

std::expected<CompiledTable, std::string> compile_asset_table(std::vector<AssetFile> files,
                                                              const CompileSettings& settings);

}  // namespace quillmere
