/*
 * Checks the pieces that turn a compiled table into source: cpp_string_literal escaping,
 * render_table_blob laying the entries' streams end to end, and render_table_source refusing or
 * escaping the blob path it writes into an .incbin line.
 */
#include "asset_table/table_source.hpp"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "asset_fixture.hpp"
#include "context/assets/asset_decompression.hpp"

namespace quillmere {
namespace {

TEST(CppStringLiteralTest, SpellsEveryByteUnambiguously) {
    // An octal escape must not swallow the digit after it.
    EXPECT_EQ(cpp_string_literal(std::string_view("a\"\\\n\x01"
                                                  "7\xFF ",
                                                  8)),
              R"("a\"\\\n\0017\377 ")");
}

// Cut at the entries' stream sizes, the blob decompresses to each entry's own file.
TEST(TableSourceTest, BlobHoldsTheStreamsInEntryOrder) {
    const std::map<std::string, std::string> files{{"/a", "one"}, {"/b", "two"}, {"/c", "three"}};
    const auto built = testing_support::table_of({files.begin(), files.end()});
    const std::vector<std::uint8_t> blob = render_table_blob(built->compiled());
    std::size_t offset = 0;
    for (const AssetEntry& entry : built->list_assets()) {
        ASSERT_LE(offset + entry.value.size(), blob.size());
        const auto file = decompress_asset(std::span(blob).subspan(offset, entry.value.size()));
        ASSERT_TRUE(file) << entry.key;
        EXPECT_EQ(testing_support::text_of(*file), files.at(std::string(entry.key)));
        offset += entry.value.size();
    }
    // The streams fill the blob exactly, with nothing between or after them.
    EXPECT_EQ(offset, blob.size());
}

TEST(TableSourceTest, RefusesABlobPathThatWouldBreakTheAssemblerLine) {
    const auto built = testing_support::table_of({{"/a", "one"}});
    EXPECT_FALSE(render_table_source(built->compiled(), "/tmp/odd\nname.bin").has_value());
    const auto source = render_table_source(built->compiled(), "/tmp/with \"quote\".bin");
    ASSERT_TRUE(source.has_value());
    // The quotes in the path are escaped for the assembler and that text is escaped again, so the
    // expected line shows doubled backslashes.
    EXPECT_NE(source->find(R"(.incbin \"/tmp/with \\\"quote\\\".bin\")"), std::string::npos);
}

}  // namespace
}  // namespace quillmere
