#include "support/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velto::read_semantic_version;
using velto::SemanticVersion;

SemanticVersion parsed(std::string_view text) {
    auto version = read_semantic_version(text);
    EXPECT_TRUE(version.has_value()) << text << ": " << version.error().message;
    return version.value_or(SemanticVersion{});
}

TEST(SemanticVersionReading, ReadsEveryPart) {
    EXPECT_EQ(parsed("3.1.54"), (SemanticVersion{3, 1, 54, {}, {}}));
    EXPECT_EQ(parsed("1.0.0-alpha.1+build.007"),
              (SemanticVersion{1, 0, 0, {"alpha", "1"}, {"build", "007"}}));
    EXPECT_EQ(parsed("0.0.0+x-y"), (SemanticVersion{0, 0, 0, {}, {"x-y"}}));
    EXPECT_EQ(parsed("18446744073709551615.0.0").major, 18446744073709551615ULL);
}

TEST(SemanticVersionReading, WritesTheNormalFormBack) {
    for (const char* text : {"3.1.54", "1.2.3-rc.1", "1.2.3+7", "10.20.30-a.b-c+d.0e"}) {
        EXPECT_EQ(parsed(text).to_string(), text);
    }
}

class RefusedVersion : public testing::TestWithParam<const char*> {};

TEST_P(RefusedVersion, HasADiagnostic) {
    const auto version = read_semantic_version(GetParam());
    ASSERT_FALSE(version.has_value());
    EXPECT_FALSE(version.error().message.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedVersion,
                         testing::Values("", "3", "3.1", "3.1.", "v3.1.54", " 3.1.54", "3.1.54 ",
                                         "03.1.54", "3.01.54", "3.1.054", "3.1.54.1", "3.1.x",
                                         "3.1.54-", "3.1.54-a..b", "3.1.54-01", "3.1.54+",
                                         "3.1.54+a_b", "3.1.54-a+b+c", "-1.0.0",
                                         "18446744073709551616.0.0"));

// Each list is in ascending order; every pair is checked both ways.
const std::vector<std::vector<const char*>> kAscending = {
    // SemVer's own precedence example.
    {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
     "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
    {"1.9.9", "1.10.0", "2.0.0"},
    {"3.1.54", "3.1.54+1", "3.1.54+2", "3.1.54+02", "3.1.54+10", "3.1.54+a", "3.1.54+a.1"},
    {"3.1.54-beta", "3.1.54", "3.2.0-beta", "3.2.0"},
    {"1.0.0-2", "1.0.0-10", "1.0.0-99999999999999999999999", "1.0.0-a"},
};

TEST(SemanticVersionOrder, FollowsPrecedenceThenBuildMetadata) {
    for (const auto& list : kAscending) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (std::size_t j = 0; j < list.size(); ++j) {
                EXPECT_EQ(parsed(list[i]) <=> parsed(list[j]), i <=> j)
                    << list[i] << " vs " << list[j];
            }
        }
    }
}

TEST(SemanticVersionOrder, EqualOnlyWhenEveryPartIs) {
    EXPECT_EQ(parsed("1.2.3-a+b") <=> parsed("1.2.3-a+b"), std::strong_ordering::equal);
    EXPECT_NE(parsed("1.2.3+1"), parsed("1.2.3+01"));
}

}  // namespace
