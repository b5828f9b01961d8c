#include "support/repeated_json_key.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velto {
namespace {

struct RepeatCase {
    std::string name;
    std::string text;
    std::string at;
    std::optional<std::string> repeated;
};

void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << c.name;
}

class RepeatedKey : public testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedKey, FindsTheFirstKeyWrittenTwiceAtOrBelowThePointer) {
    const auto& [name, text, at, repeated] = GetParam();
    EXPECT_EQ(first_repeated_key(text, nlohmann::json::json_pointer(at)), repeated) << text;
}

std::string nested_arrays(std::size_t depth, const std::string& inside) {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedKey,
    testing::Values(
        RepeatCase{"AtTheTop", R"({"a":1,"a":2})", "", "a"},
        RepeatCase{"NoRepeat", R"({"a":1,"b":{"a":2}})", "", std::nullopt},
        RepeatCase{"TheFirstOfTwo", R"({"o":{"p":1,"q":1,"q":2,"p":2}})", "", "q"},
        RepeatCase{"OneKeyInSiblingObjects", R"({"a":{"k":1},"b":{"k":2}})", "", std::nullopt},
        RepeatCase{"InAnArrayElement", R"([{"k":1},{"k":1,"k":2}])", "", "k"},
        // Only the object at the pointer and those below it are looked at.
        RepeatCase{"BelowThePointer", R"({"o":{"y":{"z":1,"z":2}}})", "/o", "z"},
        RepeatCase{"BesideThePointer", R"({"x":1,"x":2,"o":{"y":1}})", "/o", std::nullopt},
        RepeatCase{"AfterARepeatBeside", R"({"x":1,"x":2,"o":{"y":1,"y":2}})", "/o", "y"},
        RepeatCase{"KeyThatStartsLikeThePointer", R"({"ob":{"z":1,"z":2}})", "/o", std::nullopt},
        RepeatCase{"AboveThePointer", R"({"o":{"p":{"k":1}},"o":2})", "/o/p", std::nullopt},
        RepeatCase{"EmptyKey", R"({"":{"k":1,"k":2}})", "/", "k"},
        // Array elements by index; scalars and containers alike take one.
        RepeatCase{"ArrayIndex", R"({"l":[0,{"k":1,"k":2}]})", "/l/1", "k"},
        RepeatCase{"OtherArrayIndex", R"({"l":[{"k":1,"k":2},{"k":1}]})", "/l/1", std::nullopt},
        RepeatCase{"IndexAfterAContainer", R"({"l":[[],{"k":1,"k":2}]})", "/l/1", "k"},
        RepeatCase{"DeepIndexPath", nested_arrays(10, R"({"k":1,"k":2})"), "/0/0/0/0/0", "k"},
        RepeatCase{"DeepIndexPathMissed", nested_arrays(10, R"({"k":1,"k":2})"), "/0/1",
                   std::nullopt},
        // Keys holding the pointer's escaped characters.
        RepeatCase{"SlashInAKey", R"({"a/b":{"k":1,"k":2}})", "/a~1b", "k"},
        RepeatCase{"SlashSplitsThePointer", R"({"a":{"b":{"k":1,"k":2}}})", "/a~1b", std::nullopt},
        RepeatCase{"TildeInAKey", R"({"a~b":{"k":1,"k":2}})", "/a~0b", "k"},
        // A text that does not read has no repeat, wherever it stops reading.
        RepeatCase{"Unfinished", R"({"a":1,"a":2)", "", std::nullopt},
        RepeatCase{"TextAfterTheValue", R"({"a":1,"a":2} x)", "", std::nullopt},
        RepeatCase{"NumberOutOfRange", R"({"a":1,"a":2,"n":1e400})", "", std::nullopt}),
    [](const auto& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace velto
