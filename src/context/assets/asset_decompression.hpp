// Brotli decoding of one table entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillmere {

// Decodes one complete Brotli stream, appending to `output`; false on any error, a truncated
// stream, or bytes left after the stream's end.
bool decode_brotli_stream(std::span<const std::uint8_t> compressed,
                          std::vector<std::uint8_t>& output);

// The uncompressed file, or none when the stream does not decode; partial output is dropped.
std::optional<std::vector<std::uint8_t>> decompress_asset(std::span<const std::uint8_t> compressed);

}  // namespace quillmere
