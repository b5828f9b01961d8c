#include "feature_set.hpp"

#include <bit>
#include <cstring>

namespace quillmere::fuzz {

namespace {

// Hit counts 1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+: a loop that runs a few more times
// counts as new, one that runs a hundred more does not.
std::uint8_t bucket_bit(std::uint8_t hits) {
    if (hits < 4) {
        return static_cast<std::uint8_t>(1u << (hits - 1));
    }
    if (hits < 32) {
        return static_cast<std::uint8_t>(1u << std::bit_width(hits));
    }
    return hits < 128 ? 0x40 : 0x80;
}

}  // namespace

bool FeatureSet::add(std::span<const std::uint8_t, kEdgeMapSize> hits) {
    bool added = false;
    for (std::size_t word = 0; word < kEdgeMapSize; word += sizeof(std::uint64_t)) {
        std::uint64_t eight;
        std::memcpy(&eight, hits.data() + word, sizeof eight);
        if (eight == 0) {
            continue;
        }
        for (std::size_t edge = word; edge < word + sizeof eight; ++edge) {
            if (hits[edge] == 0) {
                continue;
            }
            const std::uint8_t bit = bucket_bit(hits[edge]);
            if ((seen_[edge] & bit) == 0) {
                seen_[edge] |= bit;
                ++size_;
                added = true;
            }
        }
    }
    return added;
}

}  // namespace quillmere::fuzz
