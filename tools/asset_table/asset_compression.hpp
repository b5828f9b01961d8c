// Brotli compression of one file for the asset table.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

inline constexpr int kAssetWindowBits = 22;
inline constexpr int kBestQuality = 11;
// Measured on a front end of the web client's make-up (bench/asset_build): quality 11 saves
// under one per cent over 10 for about twice the compression time.
inline constexpr int kTableQuality = 10;

// One Brotli stream with a 22-bit window.
std::expected<std::vector<std::uint8_t>, std::string> compress_asset(
    std::span<const std::uint8_t> contents, int quality = kTableQuality);

// Names of formats that hold compressed data already (images, sound, fonts, archives).
bool is_compressed_format(std::string_view key);

// The table's stream for one file: stored as it is for a compressed format, else compressed.
std::expected<std::vector<std::uint8_t>, std::string> table_stream(
    std::string_view key, std::span<const std::uint8_t> contents, int quality);

}  // namespace quillmere
