// Brotli compression of one file for the asset table.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

inline constexpr int kAssetWindowBits = 22;
inline constexpr int kBestQuality = 11;

// One Brotli stream with a 22-bit window.
std::expected<std::vector<std::uint8_t>, std::string> compress_asset(
    std::span<const std::uint8_t> contents, int quality = kBestQuality);

}  // namespace quillmere
