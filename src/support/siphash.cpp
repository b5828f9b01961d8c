/*
 * Computes SipHash-1-3 with a 128-bit result over a byte span or a string view. The state starts
 * from the two key words mixed with fixed constants and absorbs each full little-endian 8-byte
 * word with one round. A final word then carries the leftover bytes and the length. Two
 * finalisation passes produce the halves, the second continuing from the state the first left.
 */
#include "support/siphash.hpp"

#include <bit>

namespace velto {
namespace {

struct SipState {
    std::uint64_t v0;
    std::uint64_t v1;
    std::uint64_t v2;
    std::uint64_t v3;

    // One SipRound: paired additions, rotations and xors across the four lanes.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t block) {
        v3 ^= block;
        round();
        v0 ^= block;
    }

    std::uint64_t finish_half(std::uint8_t marker, std::uint64_t& lane) {
        lane ^= marker;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

// Message words are little-endian whatever the host's byte order.
std::uint64_t load_le64(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return word;
}

}  // namespace

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
    // The 128-bit variant marks v1 with 0xee before the first block.
    SipState state{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xeeULL,
                   k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    // Rounds the size down to a multiple of 8. For 11 bytes, full is 8, so one block is absorbed
    // here and three bytes remain for the last word.
    const std::size_t full = data.size() / 8 * 8;
    for (std::size_t offset = 0; offset < full; offset += 8) {
        state.absorb(load_le64(data.data() + offset, 8));
    }
    // The top byte holds the length modulo 256 and the low bytes hold the 0 to 7 leftover bytes.
    // An empty input gives a last word of zero.
    const std::uint64_t last = (std::uint64_t{data.size() & 0xff} << 56) |
                               load_le64(data.data() + full, data.size() - full);
    state.absorb(last);
    SipHash128 result;
    // Order matters: h1 must be taken first, since the second half starts from the state the first
    // one changed.
    result.h1 = state.finish_half(0xee, state.v2);
    result.h2 = state.finish_half(0xdd, state.v1);
    return result;
}

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
    return siphash13_128(k0, k1,
                         std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

}  // namespace velto
