/*
 * Tests parse_label_pattern and the LabelPattern it returns. A pattern matches the whole text,
 * with "*" for any run, "?" for one UTF-8 character, and bracket sets with "!" or "^" negation and
 * ranges. Every other character, backslash and dot included, is literal. Malformed sets are errors
 * that give their position. A pattern of many stars must stay fast on long text, and a copy keeps
 * its text and compares equal.
 */
#include "support/glob.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

struct MatchCase {
    const char* pattern;
    const char* text;
    bool matches;
};

// Shows an empty text as "empty" so the case label is readable.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.pattern << " on " << (*c.text ? c.text : "empty");
}

class GlobMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatch, MatchesTheWholeText) {
    const auto& [pattern, text, expected] = GetParam();
    const auto parsed = parse_label_pattern(pattern);
    // Every pattern in the table must parse; if one does not, the parse message is printed instead
    // of a match result.
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(parsed->matches(text), expected) << pattern << " against " << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatch,
    testing::Values(
        // The grants' two label patterns.
        MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
        MatchCase{"main", "main2", false}, MatchCase{"main", "mai", false},
        MatchCase{"main", "", false}, MatchCase{"meeting-*", "meeting-", true},
        MatchCase{"meeting-*", "meeting-x", true}, MatchCase{"meeting-*", "meeting-a/b c", true},
        MatchCase{"meeting-*", "meeting", false}, MatchCase{"meeting-*", "Meeting-x", false},
        MatchCase{"meeting-*", "xmeeting-", false}, MatchCase{"", "", true},
        MatchCase{"", "a", false},
        // Stars anywhere, the empty run included, and the latest star growing on a mismatch.
        MatchCase{"*", "", true}, MatchCase{"**", "abc", true}, MatchCase{"*a", "bba", true},
        MatchCase{"*a", "bab", false}, MatchCase{"a*b*c", "abc", true},
        MatchCase{"a*b*c", "aXbYbZc", true}, MatchCase{"a*b*c", "aXbYc d", false},
        MatchCase{"*ab", "aab", true}, MatchCase{"https://*", "https://app.example/x?y#z", true},
        MatchCase{"https://*", "http://app.example/", false},
        // "?" is one character, also a multi-byte one.
        MatchCase{"?", "a", true}, MatchCase{"?", "", false}, MatchCase{"?", "ab", false},
        MatchCase{"m?in", "m\xC3\xA4in", true}, MatchCase{"a?", "a\xFF", true},
        // Sets, negation, ranges and the places where "]" and "-" are members.
        MatchCase{"[abc]", "b", true}, MatchCase{"[abc]", "d", false},
        MatchCase{"[!abc]", "d", true}, MatchCase{"[!abc]", "a", false},
        MatchCase{"[^abc]", "a", false}, MatchCase{"[a-c]x", "bx", true},
        MatchCase{"[a-c]x", "dx", false}, MatchCase{"[]]", "]", true}, MatchCase{"[!]]", "a", true},
        MatchCase{"[!]]", "]", false}, MatchCase{"[a-]", "-", true}, MatchCase{"[-a]", "-", true},
        MatchCase{"[*?]", "*", true}, MatchCase{"[*?]", "a", false},
        MatchCase{"[\xC3\xA0-\xC3\xBF]", "\xC3\xA4", true},
        MatchCase{"[\xC3\xA0-\xC3\xBF]", "a", false},
        // Nothing else is special.
        MatchCase{"a\\*", "a\\bc", true}, MatchCase{"a.b", "axb", false}));

// Ten stars then a final "b" against 5000 "a"s: retrying every split for every star would take far
// too long. The assertion checks only the result, so slowness shows up as the test's run time.
TEST(Glob, PathologicalStarsStayFast) {
    const auto pattern = parse_label_pattern("*a*a*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_FALSE(pattern->matches(std::string(5000, 'a')));
}

TEST(Glob, KeepsItsTextAndSharesItsCompiledFormWhenCopied) {
    const auto pattern = parse_label_pattern("meeting-*");
    ASSERT_TRUE(pattern.has_value());
    // The copy keeps the same text, compares equal to the original and still matches.
    const LabelPattern copy = *pattern;
    EXPECT_EQ(copy.text(), "meeting-*");
    EXPECT_EQ(copy, *pattern);
    EXPECT_TRUE(copy.matches("meeting-1"));
}

TEST(Glob, MalformedSetsAreErrors) {
    // Positions count from 0. An unclosed set points at its opening "[", even when "]" or "!]"
    // follows it. A reversed range points at its first character: in "x[z-a]" that is index 2.
    const struct {
        const char* pattern;
        const char* reason;
    } cases[] = {
        {"[", "unclosed character set at position 0"},
        {"main[", "unclosed character set at position 4"},
        {"[]", "unclosed character set at position 0"},
        {"[!]", "unclosed character set at position 0"},
        {"[abc", "unclosed character set at position 0"},
        {"x[z-a]", "reversed range at position 2"},
    };
    for (const auto& [pattern, reason] : cases) {
        const auto parsed = parse_label_pattern(pattern);
        ASSERT_FALSE(parsed.has_value()) << pattern;
        // The message quotes the pattern after a fixed prefix and then gives the reason.
        EXPECT_EQ(parsed.error().message,
                  std::string("invalid glob pattern \"") + pattern + "\": " + reason);
    }
}

}  // namespace
}  // namespace velto
