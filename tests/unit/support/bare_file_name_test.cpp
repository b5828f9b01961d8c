#include "support/bare_file_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velto {
namespace {

TEST(BareFileName, KeepsOnlyANameOfTheFileItself) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"report.pdf", "report.pdf"},
        {"..report.pdf", "..report.pdf"},  // dots that are part of a name stay
        {"a b\\c.txt", "a b\\c.txt"},      // a backslash names no folder here
        {"docs/report.pdf", "report.pdf"},
        {"/etc/passwd", "passwd"},
        {"../../.bashrc", ".bashrc"},
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"../..", "download"},
        {"folder/", "download"},
        {"/", "download"},
    };
    for (const auto& [suggested, expected] : cases) {
        EXPECT_EQ(bare_file_name(suggested), expected) << "for " << suggested;
    }
}

}  // namespace
}  // namespace velto
