#include "asset_table/table_source.hpp"

#include <gtest/gtest.h>

#include "asset_fixture.hpp"

namespace quillmere {
namespace {

TEST(CppStringLiteralTest, SpellsEveryByteUnambiguously) {
    // An octal escape must not swallow the digit after it.
    EXPECT_EQ(cpp_string_literal(std::string_view("a\"\\\n\x01"
                                                  "7\xFF ",
                                                  8)),
              R"("a\"\\\n\0017\377 ")");
}

TEST(TableSourceTest, BlobHoldsTheStreamsInEntryOrder) {
    const auto built = testing_support::table_of({{"/a", "one"}, {"/b", "two"}, {"/c", "three"}});
    const std::vector<std::uint8_t> blob = render_table_blob(built->compiled());
    std::vector<std::uint8_t> expected;
    for (const AssetEntry& entry : built->list_assets()) {
        expected.insert(expected.end(), entry.value.begin(), entry.value.end());
    }
    EXPECT_EQ(blob, expected);
}

TEST(TableSourceTest, RefusesABlobPathThatWouldBreakTheAssemblerLine) {
    const auto built = testing_support::table_of({{"/a", "one"}});
    EXPECT_FALSE(render_table_source(built->compiled(), "/tmp/odd\nname.bin").has_value());
    const auto source = render_table_source(built->compiled(), "/tmp/with \"quote\".bin");
    ASSERT_TRUE(source.has_value());
    EXPECT_NE(source->find(R"(.incbin \"/tmp/with \\\"quote\\\".bin\")"), std::string::npos);
}

}  // namespace
}  // namespace quillmere
