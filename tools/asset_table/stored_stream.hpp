// A Brotli stream that holds the bytes as they are, in uncompressed meta-blocks: for files
// whose format is compressed already, where the encoder spends seconds to gain nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmere {

// Declares the table's 22-bit window, so any reader of the table's streams takes it.
std::vector<std::uint8_t> stored_brotli_stream(std::span<const std::uint8_t> contents);

}  // namespace quillmere
