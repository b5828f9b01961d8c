#include "context/assets/perfect_hash.hpp"

#include "support/siphash.hpp"

namespace quillmere {

PerfectHashes perfect_hashes(std::string_view key, std::uint64_t hash_key) {
    const velto::SipHash128 hash = velto::siphash13_128(0, hash_key, key);
    return {static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
            static_cast<std::uint32_t>(hash.h2)};
}

std::optional<std::size_t> perfect_hash_position(std::string_view key, std::uint64_t hash_key,
                                                 std::span<const Displacement> displacements,
                                                 std::size_t entry_count) {
    // A map with pairs but no entries cannot be well formed; checking both avoids a division
    // by zero on one.
    if (displacements.empty() || entry_count == 0) {
        return std::nullopt;
    }
    const PerfectHashes hashes = perfect_hashes(key, hash_key);
    const Displacement pair = displacements[hashes.g % displacements.size()];
    return displaced_position(hashes, pair, static_cast<std::uint32_t>(entry_count));
}

}  // namespace quillmere
