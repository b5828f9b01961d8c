#include "asset_table/asset_compression.hpp"

#include <brotli/encode.h>

namespace quillmere {

std::expected<std::vector<std::uint8_t>, std::string> compress_asset(
    std::span<const std::uint8_t> contents, int quality) {
    std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(contents.size()));
    std::size_t size = stream.size();
    if (stream.empty() ||
        !BrotliEncoderCompress(quality, kAssetWindowBits, BROTLI_MODE_GENERIC, contents.size(),
                               contents.data(), &size, stream.data())) {
        return std::unexpected(std::string("Brotli compression failed"));
    }
    stream.resize(size);
    return stream;
}

}  // namespace quillmere
