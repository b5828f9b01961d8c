/*
 * Makes the stream that the asset table stores for one file. Keys ending in a suffix of an already
 * compressed format go to stored_brotli_stream. Every other file is Brotli-compressed with the
 * table's window bits at the quality the caller gives.
 */
#include "asset_table/asset_compression.hpp"

#include <brotli/encode.h>

#include <algorithm>

#include "asset_table/stored_stream.hpp"

namespace quillmere {

std::expected<std::vector<std::uint8_t>, std::string> compress_asset(
    std::span<const std::uint8_t> contents, int quality) {
    // The buffer is sized to the encoder's worst case for this input, so the compressed data
    // always fits in it.
    std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(contents.size()));
    // On input this is the buffer's capacity, and BrotliEncoderCompress overwrites it with the
    // number of bytes it wrote, which the resize below keeps.
    std::size_t size = stream.size();
    // The encoder reports a bound of zero when the worst case does not fit in size_t, so an empty
    // buffer is treated as a failure.
    if (stream.empty() ||
        !BrotliEncoderCompress(quality, kAssetWindowBits, BROTLI_MODE_GENERIC, contents.size(),
                               contents.data(), &size, stream.data())) {
        return std::unexpected(std::string("Brotli compression failed"));
    }
    stream.resize(size);
    return stream;
}

bool is_compressed_format(std::string_view key) {
    static constexpr std::string_view kSuffixes[] = {
        ".png",  ".webp", ".jpg",  ".jpeg",  ".gif", ".avif", ".mp3", ".mp4",
        ".webm", ".ogg",  ".woff", ".woff2", ".gz",  ".br",   ".zip",
    };
    // ends_with is case-sensitive, so a key such as "/photo.PNG" matches no suffix and is
    // compressed.
    return std::ranges::any_of(kSuffixes,
                               [&](std::string_view suffix) { return key.ends_with(suffix); });
}

std::expected<std::vector<std::uint8_t>, std::string> table_stream(
    std::string_view key, std::span<const std::uint8_t> contents, int quality) {
    if (is_compressed_format(key)) {
        return stored_brotli_stream(contents);
    }
    return compress_asset(contents, quality);
}

}  // namespace quillmere
