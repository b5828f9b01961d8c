// SipHash-1-3 with a 128-bit result: the keyed hash of the asset table's perfect-hash maps.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

// The result as two 64-bit halves; h1 is the half that comes first in the output bytes.
struct SipHash128 {
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;

    bool operator==(const SipHash128&) const = default;
};

// One compression round per 8-byte block and three finalisation rounds per half.
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data);

}  // namespace velto
