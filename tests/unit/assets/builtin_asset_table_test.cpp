// The table built into the program agrees with the front-end directory it was made from.
#include "context/assets/builtin_asset_table.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The directory read independently of the build step's own walk.
std::map<std::string, std::vector<std::uint8_t>> dist_files() {
    // Keys are "/" plus the generic path relative to the root, so they take the same form as the
    // table's keys on any platform. The std::map holds them in byte order.
    std::map<std::string, std::vector<std::uint8_t>> files;
    const fs::path root(QUILLMERE_DIST_DIR);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) {
            std::ifstream stream(item.path(), std::ios::binary);
            files["/" + item.path().lexically_relative(root).generic_string()] = {
                std::istreambuf_iterator<char>(stream), {}};
        }
    }
    return files;
}

// Formats a CSP source as 'sha256-' plus the base64 of the SHA-256 digest. The buffer size counts
// the terminating NUL, which lets text.data() be read as a C string.
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    std::array<char,
               sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)>
        text{};
    sodium_bin2base64(text.data(), text.size(), digest.data(), digest.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(text.data()) + "'";
}

class BuiltinAssetTableTest : public testing::Test {
  protected:
    const AssetTable table = builtin_asset_table();
    const std::map<std::string, std::vector<std::uint8_t>> files = dist_files();
};

TEST_F(BuiltinAssetTableTest, HoldsEveryFileOfTheDirectory) {
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(table.list_assets().size(), files.size());
    // There is one displacement per five entries, rounded up. For example, 11 files give (11 + 4)
    // / 5 = 3.
    EXPECT_EQ(table.files().displacements.size(), (files.size() + 4) / 5);
    for (const auto& [key, contents] : files) {
        EXPECT_EQ(table.lookup_asset(key), contents) << key;
    }
}

TEST_F(BuiltinAssetTableTest, FindsEveryKeyAtItsOwnEntry) {
    const auto entries = table.list_assets();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(perfect_hash_find(table.files(), entries[i].key), &entries[i]);
        std::string neighbour(entries[i].key);
        // Flipping bit 0x20 of the last byte makes a near key, such as "/index.htmL". When no real
        // file has that key, the lookup must miss rather than land on a neighbour's slot.
        neighbour.back() = static_cast<char>(neighbour.back() ^ 0x20);
        if (!files.contains(neighbour)) {
            EXPECT_EQ(table.lookup_asset(neighbour), std::nullopt) << neighbour;
        }
    }
}

TEST_F(BuiltinAssetTableTest, HashesEveryScriptInKeyOrder) {
    std::vector<ScriptHash> expected;
    std::vector<std::string> texts;
    // Walking the std::map gives key order, which is the order the table must list the page's
    // script hashes in.
    for (const auto& [key, contents] : files) {
        if (key.ends_with(".js")) {
            texts.push_back(sha256_source(contents));
        }
    }
    for (const std::string& text : texts) {
        expected.push_back({ScriptHashKind::script, text});
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(table.list_script_hashes("/index.html"), expected);
}

TEST_F(BuiltinAssetTableTest, HasAnEmptyPageHashMap) {
    EXPECT_TRUE(table.page_hashes().entries.empty());
    EXPECT_TRUE(table.page_hashes().displacements.empty());
    // The empty map still shares the file map's hash key.
    EXPECT_EQ(table.page_hashes().hash_key, table.files().hash_key);
}

}  // namespace
}  // namespace quillmere
