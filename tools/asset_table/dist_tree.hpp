// The files of the front-end directory, in the order the table is built from.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "asset_table/compiled_table.hpp"

namespace quillmere {

struct DistFile {
    std::string key;  // the path below the directory with "/" separators and a leading "/"
    std::filesystem::path path;
};

// Every regular file below the directory (hidden ones too), sorted by key byte for byte so
// that every build meets them in the same order.
std::expected<std::vector<DistFile>, std::string> list_dist_files(
    const std::filesystem::path& directory);

std::expected<std::vector<AssetFile>, std::string> read_dist_files(std::span<const DistFile> files);

}  // namespace quillmere
