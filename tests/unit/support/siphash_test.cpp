#include "support/siphash.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

// Computed by data/siphash_reference.py, an independent implementation that checks itself
// against the published SipHash-2-4 vectors before it prints these.
struct Vector {
    std::uint64_t k0;
    std::uint64_t k1;
    std::string message;
    velto::SipHash128 expected;
};

void PrintTo(const Vector& vector, std::ostream* out) {
    *out << vector.message.size() << " bytes";
}

std::string counting_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::iota(bytes.begin(), bytes.end(), '\0');
    return bytes;
}

constexpr std::uint64_t kKey0 = 0x0706050403020100ULL;
constexpr std::uint64_t kKey1 = 0x0f0e0d0c0b0a0908ULL;

class SipHashTest : public testing::TestWithParam<Vector> {};

TEST_P(SipHashTest, MatchesTheReference) {
    const Vector& vector = GetParam();
    EXPECT_EQ(velto::siphash13_128(vector.k0, vector.k1, vector.message), vector.expected);
}

// Lengths around the 8-byte block size exercise the tail and the length byte.
INSTANTIATE_TEST_SUITE_P(
    Vectors, SipHashTest,
    testing::Values(
        Vector{kKey0, kKey1, counting_bytes(0), {0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL}},
        Vector{kKey0, kKey1, counting_bytes(1), {0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL}},
        Vector{kKey0, kKey1, counting_bytes(7), {0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL}},
        Vector{kKey0, kKey1, counting_bytes(8), {0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL}},
        Vector{kKey0, kKey1, counting_bytes(9), {0x9439f32c04b8dd81ULL, 0x427c1394000e72f4ULL}},
        Vector{kKey0, kKey1, counting_bytes(15), {0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL}},
        Vector{kKey0, kKey1, counting_bytes(16), {0xeb8e511557d9a8d0ULL, 0x93179e3df8b013b5ULL}},
        Vector{kKey0, kKey1, counting_bytes(63), {0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL}},
        Vector{0, 0, "", {0x2134935d61d9b40dULL, 0xb91c5ed031fb3303ULL}},
        Vector{0,
               0x0123456789abcdefULL,
               "/index.html",
               {0x1f0beca239ce646fULL, 0x50d1a7d8ddc964b6ULL}},
        Vector{0,
               0xffffffffffffffffULL,
               "/images/empty state.svg",
               {0x2af1d674a6dc2fc8ULL, 0x820c1783dfbdbc32ULL}}));

}  // namespace
