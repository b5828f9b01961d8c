#include "support/percent_coding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    std::string input;
    std::string decoded;  // percent_decode_lossy
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << (c.input.empty() ? "empty" : c.input);
}

class PercentDecodeLossyTest : public testing::TestWithParam<Case> {};

TEST_P(PercentDecodeLossyTest, DecodesAndRepairs) {
    EXPECT_EQ(velto::percent_decode_lossy(GetParam().input), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecodeLossyTest,
    testing::Values(
        Case{"/images/empty%20state.svg", "/images/empty state.svg"}, Case{"%2f%2F%41", "//A"},
        // A '%' without two hex digits is kept.
        Case{"100%", "100%"}, Case{"%4", "%4"}, Case{"%zz%4g", "%zz%4g"}, Case{"%%41", "%A"},
        // Valid UTF-8, escaped or not, passes through.
        Case{"caf%C3%A9", "caf\xC3\xA9"}, Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        Case{"%F4%8F%BF%BF", "\xF4\x8F\xBF\xBF"},
        // One U+FFFD for each maximal ill-formed subpart.
        Case{"%FF", "\xEF\xBF\xBD"},
        Case{"a%80b",
             "a\xEF\xBF\xBD"
             "b"},
        Case{"%E2%82", "\xEF\xBF\xBD"}, Case{"%E2%82x", "\xEF\xBF\xBDx"},
        Case{"%F0%9F%98", "\xEF\xBF\xBD"},
        // Overlong forms, surrogates and code points past U+10FFFF.
        Case{"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        Case{"%E0%80%AF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        Case{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        Case{"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, Case{"", ""}));

TEST(PercentDecodeTest, KeepsInvalidBytes) {
    EXPECT_EQ(velto::percent_decode("%FF%00a"), std::string("\xFF\0a", 3));
}

}  // namespace
