#include "support/page_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

constexpr std::size_t kMax = kPageJsonMaxDepth;

std::string arrays(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

// `depth` objects, each the only member of the one around it.
std::string objects(std::size_t depth) {
    std::string text;
    for (std::size_t level = 1; level < depth; ++level) {
        text += R"({"a":)";
    }
    return text + "{}" + std::string(depth - 1, '}');
}

struct DepthCase {
    std::string name;
    std::string text;
    bool read;
};

void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.name;
}

class PageJsonDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(PageJsonDepth, ReadsUpToTheBoundAndRefusesDeeperText) {
    const auto& [name, text, read] = GetParam();
    const auto value = read_page_json(text);
    if (read) {
        EXPECT_TRUE(value.has_value()) << value.error();
        return;
    }
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), "JSON nested deeper than 512 levels of arrays and objects");
}

const std::string kDeepInString = "\"" + std::string(2 * kMax, '[') + "\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, PageJsonDepth,
    testing::Values(
        DepthCase{"ArraysJustUnder", arrays(kMax - 1), true},
        DepthCase{"ArraysAtTheBound", arrays(kMax), true},
        DepthCase{"ArraysAbove", arrays(kMax + 1), false},
        DepthCase{"ObjectsAtTheBound", objects(kMax), true},
        DepthCase{"ObjectsAbove", objects(kMax + 1), false},
        DepthCase{"MixedAbove", arrays(kMax / 2, objects(kMax / 2 + 1)), false},
        DepthCase{"AMillionLevels", arrays(1'000'000), false},
        // Only the open containers count, not every one the text has had.
        DepthCase{"SiblingsAtTheBound", "[" + arrays(kMax - 1) + "," + arrays(kMax - 1) + "]",
                  true},
        // Brackets in strings, also after an escaped quote, are text; after an escaped
        // backslash the string has ended and they count again.
        DepthCase{"BracketsInAString", arrays(kMax - 1, kDeepInString), true},
        DepthCase{"BracketsAfterAnEscapedQuote",
                  arrays(kMax - 1, "\"\\\"" + std::string(2 * kMax, '{') + "\""), true},
        DepthCase{"BracketsAfterAnEscapedBackslash", "[\"\\\\\"," + arrays(kMax) + "]", false},
        DepthCase{"KeysWithBrackets", arrays(kMax - 1, R"({"[[[{{{":"]]]}}}"})"), true}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace velto
