/*
 * Round-trips generated bytes through compress_asset and decompress_asset at sizes around a
 * 4,096-byte buffer. It also checks that truncated, padded, corrupt or empty streams give
 * std::nullopt instead of bytes.
 */
#include "context/assets/asset_decompression.hpp"

#include <gtest/gtest.h>

#include <random>

#include "asset_table/asset_compression.hpp"

namespace quillmere {
namespace {

// Text-like bytes that compress well, so both buffers go round many times.
std::vector<std::uint8_t> sample_bytes(std::size_t size) {
    // Seeding with the size fixes each parameter's sample from run to run.
    std::mt19937 random(static_cast<std::uint32_t>(size));
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        // Only four distinct letters are used, so the stream compresses well.
        byte = static_cast<std::uint8_t>('a' + random() % 4);
    }
    return bytes;
}

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& bytes) {
    auto stream = compress_asset(bytes, 5);
    EXPECT_TRUE(stream.has_value());
    return *stream;
}

class RoundTripTest : public testing::TestWithParam<std::size_t> {};

TEST_P(RoundTripTest, GivesTheFileBack) {
    const std::vector<std::uint8_t> original = sample_bytes(GetParam());
    EXPECT_EQ(decompress_asset(compressed(original)), original);
}

// Around the 4,096-byte buffers, and far past the output's reserved size.
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest,
                         testing::Values(0, 1, 4095, 4096, 4097, 3 * 4096, 1 << 20));

TEST(DecompressAssetTest, IncompressibleFileLongerThanOneInputBuffer) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> original(20000);
    for (auto& byte : original) {
        // Full-range random bytes barely compress, so the stream itself passes 4,096 bytes and the
        // decoder must refill its input buffer.
        byte = static_cast<std::uint8_t>(random());
    }
    const std::vector<std::uint8_t> stream = compressed(original);
    ASSERT_GT(stream.size(), 4096U);
    EXPECT_EQ(decompress_asset(stream), original);
}

TEST(DecompressAssetTest, BrokenStreamsGiveNone) {
    const std::vector<std::uint8_t> stream = compressed(sample_bytes(50000));
    const std::vector<std::uint8_t> truncated(stream.begin(), stream.end() - 1);
    std::vector<std::uint8_t> trailing = stream;
    // One zero byte after a complete stream must still fail, so decoding rejects input that goes
    // on past the stream's end.
    trailing.push_back(0);
    std::vector<std::uint8_t> corrupt = stream;
    corrupt[0] = 0x11;  // a window-size code the format reserves
    EXPECT_EQ(decompress_asset(truncated), std::nullopt);
    EXPECT_EQ(decompress_asset(trailing), std::nullopt);
    EXPECT_EQ(decompress_asset(corrupt), std::nullopt);
    EXPECT_EQ(decompress_asset({}), std::nullopt);
}

}  // namespace
}  // namespace quillmere
