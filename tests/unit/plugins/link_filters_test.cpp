// The filters that decide which links open: the process launcher's open pattern, the opener
// scope built from the grants, and the application names "with" accepts.
#include <gtest/gtest.h>

#include "context/access/build_access_rules.hpp"
#include "context/access/locked_access_rules.hpp"
#include "plugins/launcher/launch_application.hpp"
#include "plugins/launcher/launcher_open_scope.hpp"
#include "plugins/opener/opener_scope.hpp"

namespace velto {
namespace {

// One input, and whether the filter under test should let it through.
struct PathCase {
    const char* path;
    bool opens;
};

TEST(LauncherOpenScope, DefaultPatternNeedsAWordCharacterAndOneMoreAfterTheScheme) {
    const auto scope = read_launcher_open_scope(nullptr).value();
    ASSERT_TRUE(scope.pattern);
    EXPECT_EQ(scope.pattern->text(), kDefaultOpenPattern);
    const PathCase cases[] = {
        {"https://a", false},
        {"https://ab", true},
        {"http://example.com/x", true},
        {"mailto:a", false},
        {"mailto:ab", true},
        {"mailto:?subject=hi", false},
        {"tel:1", false},
        {"tel:12", true},
        {"tel:+1", false},
        {"tel:+4930123", false},
        {"ftp://example.com", false},
        {"HTTPS://example.com", false},
        {" https://example.com", false},
        {"javascript://ab", false},
        // Unicode word characters: a letter, a combining mark, connector punctuation.
        {"tel:\u00e91", true},
        {"mailto:\u0301x", true},
        {"https://\u203fx", true},
        {"https://\u2014x", false},
        // The dot is any character but a line feed.
        {"https://a\n", false},
        {"https://a\rb", true},
    };
    for (const auto& [path, opens] : cases) {
        EXPECT_EQ(scope.pattern->search(path), opens) << path;
    }
}

// true, or an object without "open", gives the default; false gives no pattern. A string is
// wrapped in ^ and $, so it must match the whole link. A pattern that does not compile, a number
// and a setting that is not an object are all refused.
TEST(LauncherOpenScope, SettingSelectsDefaultAnchoredTextOrNothing) {
    EXPECT_EQ(read_launcher_open_scope({{"open", true}})->pattern->text(), kDefaultOpenPattern);
    EXPECT_EQ(read_launcher_open_scope(nlohmann::json::object())->pattern->text(),
              kDefaultOpenPattern);
    EXPECT_FALSE(read_launcher_open_scope({{"open", false}})->pattern);

    const auto text = read_launcher_open_scope({{"open", "https://x\\.org/.*"}}).value();
    EXPECT_EQ(text.pattern->text(), "^https://x\\.org/.*$");
    EXPECT_TRUE(text.pattern->search("https://x.org/a"));
    EXPECT_FALSE(text.pattern->search("see https://x.org/a"));

    EXPECT_FALSE(read_launcher_open_scope({{"open", "("}}));
    EXPECT_FALSE(read_launcher_open_scope({{"open", 3}}));
    EXPECT_FALSE(read_launcher_open_scope("open"));
}

// \w becomes a bracket of four Unicode categories, or is merged into the enclosing bracket when it
// stands inside one; \W becomes the negated bracket.
TEST(UnicodeRegex, SpellsOutWordClassesInsideAndOutsideBrackets) {
    EXPECT_EQ(spell_out_word_classes(R"(a\w)"), R"(a[\p{L}\p{M}\p{Nd}\p{Pc}])");
    EXPECT_EQ(spell_out_word_classes(R"([\w-])"), R"([\p{L}\p{M}\p{Nd}\p{Pc}-])");
    EXPECT_EQ(spell_out_word_classes(R"(\W)"), R"([^\p{L}\p{M}\p{Nd}\p{Pc}])");
    // An escaped backslash, a "]" first in a class and a POSIX class are left as they are.
    EXPECT_EQ(spell_out_word_classes(R"(\\w)"), R"(\\w)");
    EXPECT_EQ(spell_out_word_classes(R"([]\w])"), R"([]\p{L}\p{M}\p{Nd}\p{Pc}])");
    EXPECT_EQ(spell_out_word_classes(R"([[:alpha:]\w]\w)"),
              R"([[:alpha:]\p{L}\p{M}\p{Nd}\p{Pc}][\p{L}\p{M}\p{Nd}\p{Pc}])");
}

// The byte 0xff is not valid UTF-8, so even "." finds no match in it.
TEST(UnicodeRegex, TextThatIsNotUtf8NeverMatches) {
    const auto any = UnicodeRegex::compile(".").value();
    EXPECT_TRUE(any.search("x"));
    EXPECT_FALSE(any.search("\xff"));
}

// The opener scope as "open_url" meets it: the built-in grants, whose entries carry scope 1.
class OpenerScopeOfGrants : public ::testing::Test {
  protected:
    // The result of find is dereferenced unchecked, so the built-in rules must hold the open_url
    // command; the grants are copied so that tests can edit them.
    OpenerScopeOfGrants() : rules_(quillmere::build_access_rules()) {
        grants_ = rules_.lock()->allowed_commands().find("plugin:opener|open_url")->second;
    }

    // The scope is rebuilt from grants_ on each call, so edits made to the grants in a test take
    // effect.
    bool permits(std::string_view url, std::optional<std::string> with = std::nullopt) {
        const auto scope = opener_scope(rules_, &grants_).value();
        return scope.permits(OpenerScopeEntry::Kind::url, url, with);
    }

    quillmere::LockedAccessRules rules_;
    MatchedGrants grants_;
};

// tel: and file: links, other schemes, upper-case schemes and a leading space are refused, while
// mailto: with no address opens.
TEST_F(OpenerScopeOfGrants, OpensWebAndMailAddressesWithoutAnApplication) {
    const PathCase cases[] = {
        {"https://a", true},
        {"https://app.quillmere.com/x?y#z", true},
        {"http://example.com", true},
        {"mailto:someone@example.com", true},
        {"mailto:?subject=hi", true},
        {"tel:+4930123", false},
        {"tel:12", false},
        {"HTTPS://example.com", false},
        {"Mailto:x", false},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {" https://example.com", false},
    };
    for (const auto& [url, opens] : cases) {
        EXPECT_EQ(permits(url), opens) << url;
    }
    // Naming an application is refused even for a URL that opens without one.
    EXPECT_FALSE(permits("https://example.com", "Firefox"));
}

// Clearing every scope number, or passing no grants at all, leaves a scope that permits nothing.
TEST_F(OpenerScopeOfGrants, GrantsWithoutScopeGiveNothingToOpen) {
    for (auto& grant : grants_) {
        grant.scope_number.reset();
    }
    EXPECT_FALSE(permits("https://example.com"));
    EXPECT_FALSE(opener_scope(rules_, nullptr)
                     ->permits(OpenerScopeEntry::Kind::url, "https://example.com", std::nullopt));
}

TEST(OpenerScopeEntry, ReadsUrlAndPathEntriesWithTheirApplicationRule) {
    using Kind = OpenerScopeEntry::Kind;
    struct Case {
        nlohmann::json item;
        Kind kind;
        std::optional<std::string> with;
        bool matches;
    };
    const Case cases[] = {
        {{{"url", "https://*"}}, Kind::url, std::nullopt, true},
        {{{"url", "https://*"}}, Kind::url, "Firefox", false},
        {{{"url", "https://*"}}, Kind::path, std::nullopt, false},
        {{{"url", "https://*"}, {"app", true}}, Kind::url, "Firefox", true},
        {{{"url", "https://*"}, {"app", true}}, Kind::url, std::nullopt, true},
        {{{"url", "https://*"}, {"app", false}}, Kind::url, std::nullopt, false},
        {{{"url", "https://*"}, {"app", "Firefox"}}, Kind::url, "Firefox", true},
        {{{"url", "https://*"}, {"app", "Firefox"}}, Kind::url, "firefox", false},
        {{{"url", "https://*"}, {"app", "Firefox"}}, Kind::url, std::nullopt, false},
        {{{"path", "/home/*"}}, Kind::path, std::nullopt, true},
    };
    for (const auto& [item, kind, with, matches] : cases) {
        const auto entry = OpenerScopeEntry::from_scope_value(item).value();
        const std::string_view target = kind == Kind::url ? "https://x" : "/home/me/a.txt";
        EXPECT_EQ(entry.matches(kind, target, with), matches) << item.dump();
    }
}

// Refused items: a bare string, a url that is not a string, an item with no url or path, an app
// that is neither bool nor string, and the url "[a".
TEST(OpenerScopeEntry, RefusesItemsThatAreNoEntry) {
    for (const nlohmann::json& item :
         {nlohmann::json("https://*"), nlohmann::json{{"url", 1}}, nlohmann::json{{"app", true}},
          nlohmann::json{{"url", "https://*"}, {"app", 1}}, nlohmann::json{{"url", "[a"}}}) {
        EXPECT_FALSE(OpenerScopeEntry::from_scope_value(item)) << item.dump();
    }
}

// Lookup ignores letter case but not trailing spaces or paths, and maps aliases such as chrome to
// Google Chrome; an unknown or empty name gives nullopt.
TEST(LaunchApplication, NamesComeFromTheTableWhateverTheLetterCase) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"firefox", "Firefox"},      {"FireFox", "Firefox"},
        {"chrome", "Google Chrome"}, {"Google Chrome", "Google Chrome"},
        {"chromium", "Chromium"},    {"SAFARI", "Safari"},
        {"xdg-open", "xdg-open"},    {"gio", "gio"},
        {"netscape", std::nullopt},  {"/usr/bin/firefox", std::nullopt},
        {"firefox ", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& [accepted, name] : cases) {
        EXPECT_EQ(launch_application_name(accepted), name) << accepted;
    }
}

}  // namespace
}  // namespace velto
