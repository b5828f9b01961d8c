#include "asset_table/script_hash_text.hpp"

#include <gtest/gtest.h>

#include "asset_fixture.hpp"

namespace quillmere {
namespace {

using testing_support::bytes_of;

TEST(ScriptHashTextTest, IsTheBase64OfTheSha256Digest) {
    // The SHA-256 of nothing and of "abc", as published with the algorithm.
    EXPECT_EQ(script_hash_text({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash_text(bytes_of("abc")),
              "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_EQ(script_hash_text(bytes_of("x")).size(), 53U);
}

TEST(ScriptHashListTest, HoldsTheScriptsInTheOrderGiven) {
    const auto table = testing_support::table_of({
        {"/b.js", "b"},
        {"/a.js", "a"},
        {"/a.js.map", "{}"},
        {"/LEGACY.JS", "c"},
        {"/index.html", "<p>"},
    });
    const std::string b = script_hash_text(bytes_of("b"));
    const std::string a = script_hash_text(bytes_of("a"));
    const std::vector<ScriptHash> expected{{ScriptHashKind::script, b},
                                           {ScriptHashKind::script, a}};
    // The page-hash map is empty, so every page gets the table's list alone.
    EXPECT_EQ(table->list_script_hashes("/index.html"), expected);
    EXPECT_EQ(table->list_script_hashes("/missing.html"), expected);
}

}  // namespace
}  // namespace quillmere
