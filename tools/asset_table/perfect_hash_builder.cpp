/*
 * Builds a minimal perfect hash over the keys, with one entry per key. Each key is hashed under a
 * seed and put in a bucket chosen by its g value. Buckets are then handled fullest first, and each
 * gets the first displacement pair that places all of its keys on free entries. If any bucket
 * cannot be placed, the whole seed is dropped and the next seed is tried, up to kMaxAttempts.
 * Seeds come from splitmix64 starting at a fixed state, so the same keys always give the same
 * layout. The result is the hash key, one displacement per bucket, and for each entry the index of
 * the key placed there.
 */
#include "asset_table/perfect_hash_builder.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_set>

namespace quillmere {
namespace {

// Hash keys are drawn from a fixed sequence so that builds are reproducible.
constexpr std::uint64_t kFirstSeed = 0x5157494c4c4d4552ULL;
constexpr int kMaxAttempts = 1000;

// Each call advances the shared state, so every attempt uses a different hash key.
std::uint64_t next_seed(std::uint64_t& state) {
    // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A repeated key would have the same hashes, and so the same bucket and position, as its twin, so
// no seed could ever place it. It is rejected up front and named in the error.
std::optional<std::string_view> first_duplicate(std::span<const std::string_view> keys) {
    std::unordered_set<std::string_view> seen;
    for (const std::string_view key : keys) {
        if (!seen.insert(key).second) {
            return key;
        }
    }
    return std::nullopt;
}

class Placement {
  public:
    // There is one slot per key. tried_ holds, for each entry, the number of the last try that
    // claimed it.
    explicit Placement(std::span<const PerfectHashes> hashes)
        : hashes_(hashes), slots_(hashes.size()), tried_(hashes.size(), 0) {}

    // The first pair that puts every key of the bucket on a free entry of its own.
    std::optional<Displacement> place(std::span<const std::size_t> bucket) {
        // Pairs are tried in order (0,0), (0,1) and onward, up to count² of them, and the first
        // pair that fits is committed.
        const auto count = static_cast<std::uint32_t>(slots_.size());
        for (std::uint32_t d1 = 0; d1 < count; ++d1) {
            for (std::uint32_t d2 = 0; d2 < count; ++d2) {
                if (fits(bucket, {d1, d2})) {
                    commit(bucket, {d1, d2});
                    return Displacement{d1, d2};
                }
            }
        }
        return std::nullopt;
    }

    // Dereferencing every slot needs each one to be filled. That holds once all buckets are
    // placed, since n keys then fill n distinct slots.
    std::vector<std::size_t> order() const {
        std::vector<std::size_t> order;
        order.reserve(slots_.size());
        for (const auto& slot : slots_) {
            order.push_back(*slot);
        }
        return order;
    }

  private:
    std::uint32_t position(std::size_t key, Displacement pair) const {
        return displaced_position(hashes_[key], pair, static_cast<std::uint32_t>(slots_.size()));
    }

    bool fits(std::span<const std::size_t> bucket, Displacement pair) {
        ++generation_;  // marks the entries this try takes, so a bucket cannot collide with itself
        for (const std::size_t key : bucket) {
            const std::uint32_t at = position(key, pair);
            // An entry fails a try if an earlier bucket owns it or another key of this same bucket
            // already claimed it in this try.
            if (slots_[at] || tried_[at] == generation_) {
                return false;
            }
            tried_[at] = generation_;
        }
        return true;
    }

    void commit(std::span<const std::size_t> bucket, Displacement pair) {
        for (const std::size_t key : bucket) {
            slots_[position(key, pair)] = key;
        }
    }

    std::span<const PerfectHashes> hashes_;
    std::vector<std::optional<std::size_t>> slots_;
    std::vector<std::uint64_t> tried_;
    std::uint64_t generation_ = 0;
};

std::optional<PerfectHashLayout> try_layout(std::span<const std::string_view> keys,
                                            std::uint64_t hash_key) {
    // The bucket count is rounded up, so a partial last group still gets a bucket. With no keys
    // there are no buckets and no hashes, so the modulo below never runs.
    const std::size_t bucket_count =
        (keys.size() + kEntriesPerDisplacement - 1) / kEntriesPerDisplacement;
    std::vector<PerfectHashes> hashes;
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        hashes.push_back(perfect_hashes(keys[i], hash_key));
        buckets[hashes.back().g % bucket_count].push_back(i);
    }
    // The fullest buckets go first, while most entries are still free.
    std::vector<std::size_t> bucket_order(bucket_count);
    std::iota(bucket_order.begin(), bucket_order.end(), std::size_t{0});
    // The sort is stable, so buckets of equal size keep their index order and the layout stays
    // reproducible.
    std::ranges::stable_sort(bucket_order, std::greater{},
                             [&](std::size_t b) { return buckets[b].size(); });

    PerfectHashLayout layout{hash_key, std::vector<Displacement>(bucket_count), {}};
    Placement placement(hashes);
    for (const std::size_t b : bucket_order) {
        if (buckets[b].empty()) {
            // Buckets are in descending size order, so the first empty one means all the rest are
            // empty. Their displacements stay default-constructed.
            break;
        }
        const std::optional<Displacement> pair = placement.place(buckets[b]);
        if (!pair) {
            // One bucket that cannot be placed abandons this whole seed.
            return std::nullopt;
        }
        layout.displacements[b] = *pair;
    }
    layout.order = placement.order();
    return layout;
}

}  // namespace

std::expected<PerfectHashLayout, std::string> build_perfect_hash(
    std::span<const std::string_view> keys) {
    if (const auto duplicate = first_duplicate(keys)) {
        return std::unexpected("the key " + std::string(*duplicate) + " is given twice");
    }
    // Entry positions are 32-bit, so the key count must fit in a uint32_t.
    if (keys.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(std::string("too many keys for 32-bit positions"));
    }
    std::uint64_t seed_state = kFirstSeed;
    // The first seed that places every bucket wins. After kMaxAttempts failures the build fails
    // and reports the key count.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (auto layout = try_layout(keys, next_seed(seed_state))) {
            return std::move(*layout);
        }
    }
    return std::unexpected("no perfect hash found for " + std::to_string(keys.size()) + " keys");
}

}  // namespace quillmere
