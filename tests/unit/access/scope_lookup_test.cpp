/*
 * Tests how AccessRules turns stored scope items into typed entries through each entry type's
 * from_scope_value. command_scope and global_scope return a ConvertedScope with allow and deny
 * lists, or an error whose message is the entry's own text after the prefix "error deserializing
 * scope: ". The tests cover the built-in open-URL scope, and that one conversion per entry type is
 * kept and shared while a failed one is not. They also check that global scopes stay apart per
 * plug-in and that ScopeItem converts one to one into JSON.
 */
#include <gtest/gtest.h>

#include "context/access/build_access_rules.hpp"
#include "support/glob.hpp"

namespace quillmere {
namespace {

// A URL entry as a plug-in would read it: its "url" must be a glob.
struct UrlEntry {
    velto::LabelPattern url;
    // Counts calls across all lookups. IsConvertedOncePerEntryType resets it and expects 3, one
    // per allow item of the open-URL scope, which shows the second lookup converted nothing.
    static inline int conversions = 0;

    static std::expected<UrlEntry, std::string> from_scope_value(const nlohmann::json& value) {
        ++conversions;
        // A rejected item's text becomes the lookup error after the prefix, as the bad-glob test's
        // expected message shows.
        if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) {
            return std::unexpected("expected an object with a text \"url\"");
        }
        auto pattern = velto::parse_label_pattern(value["url"].get<std::string>());
        if (!pattern) {
            return std::unexpected(pattern.error().message);
        }
        return UrlEntry{*pattern};
    }
};

// An entry type that no built-in item fits.
struct NumberEntry {
    static std::expected<NumberEntry, std::string> from_scope_value(const nlohmann::json& value) {
        // Built-in items are maps with a "url", so this fails for each of them and gives the error
        // text checked below.
        if (!value.is_number()) {
            return std::unexpected("invalid type: map, expected a number");
        }
        return NumberEntry{};
    }
};

// True when any allow entry's glob matches. Deny entries are not consulted, which the open-URL
// test can rely on because its deny list is empty.
bool allows(const ConvertedScope<UrlEntry>& scope, std::string_view url) {
    return std::ranges::any_of(scope.allow, [&](const UrlEntry& e) { return e.url.matches(url); });
}

TEST(CommandScope, OpenUrlAllowsWebAndMailAddressesOnly) {
    AccessRules rules = build_access_rules();
    const auto scope = rules.command_scope<UrlEntry>(kOpenUrlScope);
    ASSERT_TRUE(scope.has_value()) << scope.error().message;
    ASSERT_EQ((*scope)->allow.size(), 3u);
    EXPECT_TRUE((*scope)->deny.empty());
    EXPECT_EQ((*scope)->allow[0].url.text(), "https://*");
    EXPECT_EQ((*scope)->allow[1].url.text(), "http://*");
    EXPECT_EQ((*scope)->allow[2].url.text(), "mailto:*");
    EXPECT_TRUE(allows(**scope, "https://quillmere.com/a"));
    EXPECT_TRUE(allows(**scope, "mailto:someone@example.test"));
    EXPECT_FALSE(allows(**scope, "tel:+15550100"));
    EXPECT_FALSE(allows(**scope, "file:///etc/passwd"));
}

TEST(CommandScope, IsConvertedOncePerEntryType) {
    AccessRules rules = build_access_rules();
    UrlEntry::conversions = 0;
    const auto first = rules.command_scope<UrlEntry>(kOpenUrlScope);
    const auto second = rules.command_scope<UrlEntry>(kOpenUrlScope);
    ASSERT_TRUE(first.has_value() && second.has_value());
    // The two lookups give the same pointer, so the second one returned the stored conversion.
    EXPECT_EQ(first->get(), second->get());
    EXPECT_EQ(UrlEntry::conversions, 3);
}

TEST(CommandScope, AFailedConversionIsAnErrorAndIsNotKept) {
    AccessRules rules = build_access_rules();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto scope = rules.command_scope<NumberEntry>(kOpenUrlScope);
        ASSERT_FALSE(scope.has_value());
        EXPECT_EQ(scope.error().message,
                  "error deserializing scope: invalid type: map, expected a number");
    }
    // After two failures the scope id's map of converted entry types is empty, so a later UrlEntry
    // lookup still converts and succeeds.
    EXPECT_EQ(rules.scopes().converted_command_scopes.at(kOpenUrlScope).size(), 0u);
    EXPECT_TRUE(rules.command_scope<UrlEntry>(kOpenUrlScope).has_value());
}

TEST(CommandScope, ABadItemStopsTheLookupWithItsText) {
    ResolvedAccess resolved;
    // A single bad item, even in the deny list, fails the whole lookup.
    insert_grant_scope(resolved.command_scopes, 7,
                       GrantScope{.deny = {single_member_map("url", ScopeItem{"[oops"})}});
    AccessRules rules = new_access_rules({}, std::move(resolved));
    const auto scope = rules.command_scope<UrlEntry>(7);
    ASSERT_FALSE(scope.has_value());
    EXPECT_EQ(scope.error().message,
              "error deserializing scope: invalid glob pattern \"[oops\": unclosed character set "
              "at position 0");
}

TEST(GlobalScope, IsEmptyForEveryPlugin) {
    AccessRules rules = build_access_rules();
    // The empty key is included too. Every key, known or not, gives an empty scope rather than an
    // error.
    for (const char* key : {"opener", "shell", "updater", "notification", ""}) {
        const auto scope = rules.global_scope<UrlEntry>(key);
        ASSERT_TRUE(scope.has_value());
        EXPECT_TRUE((*scope)->allow.empty() && (*scope)->deny.empty()) << key;
    }
}

TEST(GlobalScope, KeepsTheFormsOfTwoPluginsApart) {
    ResolvedAccess resolved;
    // Both plug-ins use the same entry type, so each lookup must return its own "a:*" or "b:*" and
    // not a conversion kept for the other.
    resolved.global_scopes["a"] = GrantScope{.allow = {single_member_map("url", ScopeItem{"a:*"})}};
    resolved.global_scopes["b"] = GrantScope{.allow = {single_member_map("url", ScopeItem{"b:*"})}};
    AccessRules rules = new_access_rules({}, std::move(resolved));
    const auto a = rules.global_scope<UrlEntry>("a");
    const auto b = rules.global_scope<UrlEntry>("b");
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ((*a)->allow.front().url.text(), "a:*");
    EXPECT_EQ((*b)->allow.front().url.text(), "b:*");
}

TEST(ScopeItem, ConvertsOneToOneIntoJson) {
    ScopeItem::Map map;
    // The keys are inserted out of order but dumped sorted. The int64 must stay an integer in JSON
    // rather than turn floating point.
    insert_scope_item(map, "z", ScopeItem{std::int64_t{-3}});
    insert_scope_item(map, "a",
                      ScopeItem{ScopeItem::List{ScopeItem{nullptr}, ScopeItem{true}, ScopeItem{1.5},
                                                ScopeItem{"x"}}});
    const auto json = to_json_value(ScopeItem{std::move(map)});
    EXPECT_EQ(json.dump(), R"({"a":[null,true,1.5,"x"],"z":-3})");
    EXPECT_TRUE(json["z"].is_number_integer());
}

}  // namespace
}  // namespace quillmere
