// The build step's stream cache: a rebuild takes the streams it kept, a change of contents or
// settings makes a new one, and entries no build uses any more are removed.
#include "asset_table/compression_cache.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "asset_table/compiled_table.hpp"
#include "asset_table/stored_stream.hpp"
#include "context/assets/asset_decompression.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

class CompressionCacheTest : public testing::Test {
  protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("quillmere-stream-cache-" + std::to_string(::getpid()) + "-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    CompiledTable compile(std::vector<AssetFile> files, int quality = kTableQuality) {
        CompressionCache cache(directory_);
        auto table = compile_asset_table(std::move(files), {.quality = quality, .cache = &cache});
        EXPECT_TRUE(table.has_value());
        cache.remove_unused();
        return std::move(*table);
    }

    std::vector<fs::path> entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(directory_)) {
            found.push_back(entry.path());
        }
        return found;
    }

    // Overwrites every entry with a stream of `text`, so that a build that uses the cache
    // gives that text back instead of the file.
    void plant(std::string_view text) const {
        for (const fs::path& path : entries()) {
            const auto stream = stored_brotli_stream(bytes_of(text));
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(stream.data()),
                       static_cast<std::streamsize>(stream.size()));
        }
    }

    fs::path directory_;
};

std::string decoded(const CompiledTable& table, std::size_t entry) {
    const auto bytes = decompress_asset(table.streams[entry]);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<broken>";
}

TEST_F(CompressionCacheTest, ARebuildTakesTheKeptStream) {
    compile({{"/index.html", bytes_of("<html>page</html>")}});
    ASSERT_EQ(entries().size(), 1u);
    plant("planted");
    EXPECT_EQ(decoded(compile({{"/index.html", bytes_of("<html>page</html>")}}), 0), "planted");
}

TEST_F(CompressionCacheTest, NewContentsOrSettingsMakeANewStream) {
    compile({{"/index.html", bytes_of("<html>page</html>")}});
    plant("planted");
    EXPECT_EQ(decoded(compile({{"/index.html", bytes_of("<html>new</html>")}}), 0),
              "<html>new</html>");
    plant("planted");
    EXPECT_EQ(decoded(compile({{"/index.html", bytes_of("<html>new</html>")}}, 5), 0),
              "<html>new</html>");
    // The same bytes under a compressed format's name are stored, not compressed.
    plant("planted");
    EXPECT_EQ(decoded(compile({{"/a.png", bytes_of("<html>new</html>")}}, 5), 0),
              "<html>new</html>");
}

TEST_F(CompressionCacheTest, KeepsOnlyTheEntriesOfTheLastBuild) {
    compile({{"/a.js", bytes_of("one")}, {"/b.js", bytes_of("two")}});
    ASSERT_EQ(entries().size(), 2u);
    compile({{"/a.js", bytes_of("one")}, {"/b.js", bytes_of("three")}});
    EXPECT_EQ(entries().size(), 2u);
}

}  // namespace
}  // namespace quillmere
