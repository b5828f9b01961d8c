/*
 * Checks the perfect-hash lookup against tables made by the builder. keys_of_size makes path-like
 * keys, and build_map lays them out and stores each key's entry position as its value. The tests
 * then require every key to land on its own entry and near misses to find nothing. Other tests pin
 * down the builder's determinism, its refusal of duplicates, the split of a key's SipHash into
 * three 32-bit parts, and the case of a table with no displacement pairs.
 */
#include "context/assets/perfect_hash.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asset_table/perfect_hash_builder.hpp"

namespace quillmere {
namespace {

// Keys shaped like table paths, some of them prefixes of others.
std::vector<std::string> keys_of_size(std::size_t count) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        // Every seventh key lacks the ".js" suffix, so "/assets/chunk-7", for example, is a prefix
        // of "/assets/chunk-70.js".
        keys.push_back(i % 7 == 0 ? "/assets/chunk-" + std::to_string(i)
                                  : "/assets/chunk-" + std::to_string(i) + ".js");
    }
    return keys;
}

struct BuiltMap {
    PerfectHashLayout layout;
    std::vector<std::string> stored;  // keys in entry order
    std::vector<PerfectHashEntry<std::size_t>> entries;

    PerfectHashMap<std::size_t> map() const {
        return {layout.hash_key, layout.displacements, entries};
    }
};

// layout.order gives, for each entry position, the index of its key in the input. stored and
// entries follow that order, and each entry's value is its own position, so a lookup can be
// checked by address alone.
BuiltMap build_map(const std::vector<std::string>& keys) {
    const std::vector<std::string_view> views(keys.begin(), keys.end());
    auto layout = build_perfect_hash(views);
    EXPECT_TRUE(layout.has_value()) << layout.error();
    BuiltMap built{std::move(*layout), {}, {}};
    for (const std::size_t index : built.layout.order) {
        built.stored.push_back(keys[index]);
    }
    for (std::size_t i = 0; i < built.stored.size(); ++i) {
        built.entries.push_back({built.stored[i], i});
    }
    return built;
}

class PerfectHashSizeTest : public testing::TestWithParam<std::size_t> {};

TEST_P(PerfectHashSizeTest, FindsEveryKeyAtItsOwnEntryAndNoNeighbour) {
    const std::vector<std::string> keys = keys_of_size(GetParam());
    const BuiltMap built = build_map(keys);
    const PerfectHashMap<std::size_t> map = built.map();
    ASSERT_EQ(built.entries.size(), keys.size());
    // There is one displacement pair per five keys, rounded up: 556 keys give 112 pairs, 6 give 2,
    // and 0 give none.
    EXPECT_EQ(map.displacements.size(), (keys.size() + 4) / 5);
    const std::set<std::string> stored(keys.begin(), keys.end());
    for (std::size_t i = 0; i < built.entries.size(); ++i) {
        const std::string& key = built.stored[i];
        EXPECT_EQ(perfect_hash_find(map, key), &map.entries[i]) << key;
        for (std::size_t at = 0; at < key.size(); ++at) {
            std::string neighbour = key;
            // Flipping the low bit of one character gives a key that differs in a single byte,
            // such as '.' turning into '/'. A flip that happens to produce another stored key is
            // skipped.
            neighbour[at] = static_cast<char>(neighbour[at] ^ 0x01);
            if (!stored.contains(neighbour)) {
                EXPECT_EQ(perfect_hash_find(map, neighbour), nullptr) << neighbour;
            }
        }
    }
    EXPECT_EQ(perfect_hash_find(map, ""), nullptr);
}

// 0 keys gives a map with no pairs, and 5 and 6 sit on either side of a pair boundary.
INSTANTIATE_TEST_SUITE_P(Sizes, PerfectHashSizeTest, testing::Values(0, 1, 5, 6, 11, 556));

TEST(PerfectHashBuilderTest, IsReproducible) {
    const std::vector<std::string> keys = keys_of_size(300);
    const BuiltMap first = build_map(keys);
    const BuiltMap second = build_map(keys);
    EXPECT_EQ(first.layout.hash_key, second.layout.hash_key);
    EXPECT_EQ(first.layout.displacements, second.layout.displacements);
    EXPECT_EQ(first.layout.order, second.layout.order);
}

TEST(PerfectHashBuilderTest, RefusesARepeatedKey) {
    const std::vector<std::string_view> keys{"/a", "/b", "/a"};
    const auto layout = build_perfect_hash(keys);
    ASSERT_FALSE(layout.has_value());
    EXPECT_NE(layout.error().find("/a"), std::string::npos);
}

TEST(PerfectHashesTest, SplitTheKeysSipHashAsTheTableFormatSays) {
    // SipHash-1-3-128 of "/index.html" with k0 = 0 and k1 = 0x0123456789abcdef is
    // h1 = 0x1f0beca239ce646f, h2 = 0x50d1a7d8ddc964b6 (see the SipHash test's vectors).
    const PerfectHashes hashes = perfect_hashes("/index.html", 0x0123456789abcdefULL);
    // g is the high half of h1, f1 is its low half, and f2 is the low half of h2.
    EXPECT_EQ(hashes.g, 0x1f0beca2U);
    EXPECT_EQ(hashes.f1, 0x39ce646fU);
    EXPECT_EQ(hashes.f2, 0xddc964b6U);
    // d2 + f1 * d1 + f2 wraps at 32 bits before the modulo.
    const std::uint32_t wrapped = 7U + 0x39ce646fU * 3U + 0xddc964b6U;
    // The expected value shows that the first member of the pair multiplies f1 and the second is
    // added.
    EXPECT_EQ(displaced_position(hashes, {3, 7}, 556), wrapped % 556);
    // The pair is picked by g modulo the number of pairs: 0x1f0beca2 % 3 == 2.
    const std::vector<Displacement> pairs{{0, 0}, {0, 0}, {3, 7}};
    EXPECT_EQ(perfect_hash_position("/index.html", 0x0123456789abcdefULL, pairs, 556),
              wrapped % 556);
}

TEST(PerfectHashFindTest, EmptyDisplacementListHoldsNothing) {
    const std::vector<PerfectHashEntry<int>> entries{{"/index.html", 1}};
    // This map has hash key 42 and one entry but no pairs, so a lookup has no pair to pick and
    // even the stored key is not found.
    const PerfectHashMap<int> map{42, {}, entries};
    EXPECT_EQ(perfect_hash_find(map, "/index.html"), nullptr);
}

}  // namespace
}  // namespace quillmere
