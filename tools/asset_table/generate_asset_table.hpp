// The build step: the front-end directory in, the table's source and blob out.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "asset_table/asset_compression.hpp"

namespace quillmere {

struct AssetTableSummary {
    std::size_t files = 0;
    std::size_t uncompressed_bytes = 0;
    std::size_t compressed_bytes = 0;
    std::size_t script_hashes = 0;
};

struct GenerateOptions {
    int quality = kTableQuality;
    // Streams of earlier builds; empty: none kept. Entries this build does not use are removed.
    std::filesystem::path cache_directory{};
};

// Outputs whose contents would not change are left untouched, so that nothing downstream is
// rebuilt for nothing.
std::expected<AssetTableSummary, std::string> generate_asset_table(
    const std::filesystem::path& dist_directory, const std::filesystem::path& source_path,
    const std::filesystem::path& blob_path, const GenerateOptions& options = {});

}  // namespace quillmere
