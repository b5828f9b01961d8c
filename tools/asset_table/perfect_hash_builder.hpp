// Chooses the hash key and displacements of a perfect-hash map (see context/assets/
// perfect_hash.hpp for the lookup they must satisfy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/assets/perfect_hash.hpp"

namespace quillmere {

// One displacement pair serves this many entries.
inline constexpr std::size_t kEntriesPerDisplacement = 5;

struct PerfectHashLayout {
    std::uint64_t hash_key = 0;
    std::vector<Displacement> displacements;  // one per five keys, rounded up
    // order[i] is the index, among the keys given, of the key stored at entry i.
    std::vector<std::size_t> order;
};

// Deterministic: the same keys always give the same layout. Fails on a repeated key.
std::expected<PerfectHashLayout, std::string> build_perfect_hash(
    std::span<const std::string_view> keys);

}  // namespace quillmere
