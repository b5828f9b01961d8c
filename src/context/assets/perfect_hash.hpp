// Static perfect-hash maps from text keys: one hash of the key picks its entry, and one
// comparison tells whether the key is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillmere {

struct Displacement {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;

    bool operator==(const Displacement&) const = default;
};

template <class Value>
struct PerfectHashEntry {
    std::string_view key;
    Value value;
};

// Views of constant data: the map owns nothing.
template <class Value>
struct PerfectHashMap {
    std::uint64_t hash_key = 0;
    std::span<const Displacement> displacements;
    std::span<const PerfectHashEntry<Value>> entries;
};

// The three 32-bit numbers a key's SipHash-1-3 (k0 = 0, k1 = hash key) gives.
struct PerfectHashes {
    std::uint32_t g = 0;
    std::uint32_t f1 = 0;
    std::uint32_t f2 = 0;
};

PerfectHashes perfect_hashes(std::string_view key, std::uint64_t hash_key);

// The entry a key's displaced hash lands on, in wrapping 32-bit arithmetic.
constexpr std::uint32_t displaced_position(const PerfectHashes& hashes, Displacement pair,
                                           std::uint32_t entry_count) {
    return (pair.d2 + hashes.f1 * pair.d1 + hashes.f2) % entry_count;
}

// Where the key would be stored; none for an empty map.
std::optional<std::size_t> perfect_hash_position(std::string_view key, std::uint64_t hash_key,
                                                 std::span<const Displacement> displacements,
                                                 std::size_t entry_count);

// The entry holding exactly this key, or nullptr.
template <class Value>
const PerfectHashEntry<Value>* perfect_hash_find(const PerfectHashMap<Value>& map,
                                                 std::string_view key) {
    const std::optional<std::size_t> position =
        perfect_hash_position(key, map.hash_key, map.displacements, map.entries.size());
    if (!position || map.entries[*position].key != key) {
        return nullptr;
    }
    return &map.entries[*position];
}

}  // namespace quillmere
