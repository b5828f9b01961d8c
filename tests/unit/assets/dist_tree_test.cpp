/*
 * Tests list_dist_files and generate_asset_table on a fresh temporary tree. The listing must key
 * each regular file in byte order and leave out empty and symlinked folders. A missing root must
 * give an error that names it. Generating again must leave unchanged outputs untouched and rewrite
 * changed ones.
 */
#include "asset_table/dist_tree.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>

#include "asset_table/generate_asset_table.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class DistTreeTest : public testing::Test {
  protected:
    DistTreeTest() {
        // The process id keeps concurrent runs apart. Leftovers are removed first, and the whole
        // tree is removed when the fixture is destroyed.
        root_ = fs::temp_directory_path() / ("dist-tree-test-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "dist");
    }
    ~DistTreeTest() override { fs::remove_all(root_); }

    void write(const fs::path& relative, std::string_view text) const {
        const fs::path path = root_ / "dist" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dist() const { return root_ / "dist"; }
    fs::path out(std::string_view name) const { return root_ / name; }

    fs::path root_;
};

TEST_F(DistTreeTest, ListsEveryFileSortedByteForByte) {
    write("index.html", "a");
    write("assets/z.js", "b");
    write("assets/Z.js", "c");
    write(".well-known/site-association", "d");
    write("images/empty state.svg", "e");
    write("\xC3\xA9t\xC3\xA9.txt", "f");
    fs::create_directories(dist() / "empty-folder");
    // Following this link would repeat the two assets scripts, and the expected list shows it is
    // not followed.
    fs::create_symlink(dist() / "assets", dist() / "linked-folder");

    const auto files = list_dist_files(dist());
    ASSERT_TRUE(files.has_value()) << files.error();
    std::vector<std::string> keys;
    for (const DistFile& file : *files) {
        keys.push_back(file.key);
    }
    // Byte order puts "." and upper case before lower case, and puts the UTF-8 name, whose first
    // byte is 0xC3, last.
    EXPECT_EQ(keys, (std::vector<std::string>{"/.well-known/site-association", "/assets/Z.js",
                                              "/assets/z.js", "/images/empty state.svg",
                                              "/index.html", "/\xC3\xA9t\xC3\xA9.txt"}));
}

TEST_F(DistTreeTest, MissingDirectoryIsAnError) {
    const auto files = list_dist_files(root_ / "absent");
    ASSERT_FALSE(files.has_value());
    EXPECT_NE(files.error().find("absent"), std::string::npos);
}

TEST_F(DistTreeTest, GeneratingAgainLeavesUnchangedOutputsAlone) {
    write("index.html", "<p>entry</p>");
    write("assets/a.js", "let a;");
    const auto first = generate_asset_table(dist(), out("table.cpp"), out("table.bin"));
    ASSERT_TRUE(first.has_value()) << first.error();
    // There are two files and one of them is a script, so there is one hash. The binary's size
    // equals the reported compressed bytes.
    EXPECT_EQ(first->files, 2U);
    EXPECT_EQ(first->script_hashes, 1U);
    EXPECT_EQ(fs::file_size(out("table.bin")), first->compressed_bytes);

    const auto written = fs::last_write_time(out("table.cpp"));
    // Backdating the output by an hour shows whether the second run rewrote it.
    fs::last_write_time(out("table.cpp"), written - std::chrono::hours(1));
    ASSERT_TRUE(generate_asset_table(dist(), out("table.cpp"), out("table.bin")).has_value());
    EXPECT_EQ(fs::last_write_time(out("table.cpp")), written - std::chrono::hours(1));

    write("assets/a.js", "let b;");
    ASSERT_TRUE(generate_asset_table(dist(), out("table.cpp"), out("table.bin")).has_value());
    // Changed input contents do rewrite the output, so its time moves off the backdated value.
    EXPECT_NE(fs::last_write_time(out("table.cpp")), written - std::chrono::hours(1));
}

}  // namespace
}  // namespace quillmere
