// Stored streams, for formats that are compressed already, decode with the table's reader at
// every block boundary of the format, and cost a few bytes beyond the file.
#include "asset_table/stored_stream.hpp"

#include <gtest/gtest.h>

#include <random>

#include "asset_table/asset_compression.hpp"
#include "context/assets/asset_decompression.hpp"

namespace quillmere {
namespace {

std::vector<std::uint8_t> random_bytes(std::size_t size) {
    std::mt19937 random(static_cast<std::uint32_t>(size));
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

class StoredStreamTest : public testing::TestWithParam<std::size_t> {};

TEST_P(StoredStreamTest, DecodesToTheFileAndAddsOnlyHeaders) {
    const std::vector<std::uint8_t> original = random_bytes(GetParam());
    const std::vector<std::uint8_t> stream = stored_brotli_stream(original);
    EXPECT_EQ(decompress_asset(stream), original);
    EXPECT_LE(stream.size(), original.size() + 4 * (original.size() / (1 << 24) + 1) + 2);
}

// Each length-field width (4, 5 and 6 nibbles) at its edges, and more than one block.
INSTANTIATE_TEST_SUITE_P(Lengths, StoredStreamTest,
                         testing::Values(0, 1, 4096, 65536, 65537, 1 << 20, (1 << 20) + 1, 1 << 24,
                                         (1 << 24) + 1),
                         [](const testing::TestParamInfo<std::size_t>& case_info) {
                             return "Bytes" + std::to_string(case_info.param);
                         });

TEST(TableStreamTest, StoresCompressedFormatsAndCompressesTheRest) {
    const std::vector<std::uint8_t> text(50000, 'a');
    for (const char* key : {"/images/a.png", "/images/b.webp", "/sounds/c.mp3", "/f.woff2"}) {
        const auto stream = table_stream(key, text, kTableQuality);
        ASSERT_TRUE(stream.has_value());
        EXPECT_EQ(*stream, stored_brotli_stream(text)) << key;
    }
    for (const char* key : {"/index.html", "/assets/a.js", "/assets/a.js.map", "/x.PNG.txt"}) {
        const auto stream = table_stream(key, text, kTableQuality);
        ASSERT_TRUE(stream.has_value());
        EXPECT_LT(stream->size(), 100u) << key;
        EXPECT_EQ(decompress_asset(*stream), text) << key;
    }
}

}  // namespace
}  // namespace quillmere
