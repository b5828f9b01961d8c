// The built-in rules against the totals and agreements they are written to.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "context/access/build_access_rules.hpp"

namespace quillmere {
namespace {

const AccessRules& rules() {
    static const AccessRules built = build_access_rules();
    return built;
}

struct CommandName {
    std::string group;
    std::string command;
};

CommandName split(std::string_view key) {
    key.remove_prefix(std::string_view("plugin:").size());
    const auto bar = key.find('|');
    return {std::string(key.substr(0, bar)), std::string(key.substr(bar + 1))};
}

std::string manifest_key_of(const std::string& group) {
    static const std::set<std::string> plugins = {"notification", "opener", "shell", "updater"};
    return plugins.contains(group) ? group : "core:" + group;
}

std::string allow_identifier(std::string command) {
    std::ranges::replace(command, '_', '-');
    return "allow-" + command;
}

std::vector<std::string> labels_of(const std::vector<LabelPattern>& patterns) {
    std::vector<std::string> texts;
    for (const auto& pattern : patterns) {
        texts.push_back(pattern.text());
    }
    return texts;
}

std::string origin_text(const GrantOrigin& origin) {
    const auto* pattern = std::get_if<OriginPattern>(&origin);
    return pattern == nullptr ? "own pages" : pattern->text();
}

TEST(GrantTables, HoldTheStatedTotals) {
    const auto& grants = rules().allowed_commands();
    EXPECT_EQ(grants.size(), 116u);
    std::map<std::size_t, int> by_length;
    std::map<std::string, int> by_origin;
    std::size_t entries = 0;
    std::size_t window_labels = 0;
    std::vector<std::string> scoped;
    for (const auto& [key, list] : grants) {
        ++by_length[list.size()];
        for (const auto& grant : list) {
            ++entries;
            ++by_origin[origin_text(grant.origin)];
            window_labels += grant.window_labels.size();
            EXPECT_EQ(labels_of(grant.window_labels),
                      (std::vector<std::string>{"main", "meeting-*"}));
            EXPECT_TRUE(grant.webview_labels.empty()) << key;
            if (grant.scope_number) {
                EXPECT_EQ(*grant.scope_number, kOpenUrlScope);
                scoped.push_back(key);
            }
        }
    }
    EXPECT_EQ(by_length, (std::map<std::size_t, int>{{3, 85}, {6, 31}}));
    EXPECT_EQ(entries, 441u);
    EXPECT_EQ(window_labels, 882u);
    EXPECT_EQ(by_origin, (std::map<std::string, int>{{"own pages", 147},
                                                     {"https://*.quillmere.com/*", 147},
                                                     {"https://dev.quillmere.com:3000/*", 147}}));
    EXPECT_EQ(scoped, std::vector<std::string>(3, "plugin:opener|open_url"));
}

TEST(GrantTables, EachListIsTheStandardGrantOnceOrTwice) {
    const std::vector<std::string> standard = {"own pages", "https://*.quillmere.com/*",
                                               "https://dev.quillmere.com:3000/*"};
    for (const auto& [key, list] : rules().allowed_commands()) {
        ASSERT_TRUE(list.size() == 3 || list.size() == 6) << key;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(origin_text(list[i].origin), standard[i % 3]) << key << " entry " << i;
            EXPECT_EQ(list[i], list[i % 3]) << key << " entry " << i;
        }
    }
}

TEST(GrantTables, GroupsHaveTheirCountsInByteOrder) {
    std::vector<std::string> groups;
    std::map<std::string, std::pair<int, int>> counts;  // commands, granted twice
    for (const auto& [key, list] : rules().allowed_commands()) {
        const auto group = split(key).group;
        if (groups.empty() || groups.back() != group) {
            groups.push_back(group);
        }
        ++counts[group].first;
        counts[group].second += list.size() == 6 ? 1 : 0;
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"app", "event", "image", "menu", "notification",
                                                "opener", "path", "resources", "shell", "tray",
                                                "updater", "webview", "window"}));
    EXPECT_EQ(counts, (std::map<std::string, std::pair<int, int>>{{"app", {7, 0}},
                                                                  {"event", {4, 0}},
                                                                  {"image", {5, 0}},
                                                                  {"menu", {22, 0}},
                                                                  {"notification", {16, 4}},
                                                                  {"opener", {1, 0}},
                                                                  {"path", {8, 0}},
                                                                  {"resources", {1, 0}},
                                                                  {"shell", {1, 0}},
                                                                  {"tray", {11, 0}},
                                                                  {"updater", {4, 1}},
                                                                  {"webview", {6, 0}},
                                                                  {"window", {30, 26}}}));
}

TEST(GrantTables, AgreeWithTheCatalogue) {
    const auto& catalogue = rules().catalogue();
    std::map<std::string, std::set<std::string>> granted;  // manifest key to allow- identifiers
    for (const auto& [key, list] : rules().allowed_commands()) {
        const auto [group, command] = split(key);
        const auto manifest = catalogue.find(manifest_key_of(group));
        ASSERT_NE(manifest, catalogue.end()) << key;
        const auto record = manifest->second.permissions.find(allow_identifier(command));
        ASSERT_NE(record, manifest->second.permissions.end()) << key;
        EXPECT_EQ(record->second.commands_allowed, std::vector<std::string>{command});
        granted[manifest->first].insert(record->first);
    }
    const std::map<std::string, std::set<std::string>> beyond_defaults = {
        {"core:webview", {"allow-create-webview", "allow-create-webview-window"}},
        {"core:window",
         {"allow-create", "allow-set-badge-count", "allow-set-badge-label",
          "allow-set-overlay-icon"}},
    };
    for (const auto& [key, identifiers] : granted) {
        const auto& members = catalogue.at(key).default_group->members;
        std::set<std::string> expected(members.begin(), members.end());
        if (const auto extra = beyond_defaults.find(key); extra != beyond_defaults.end()) {
            expected.insert(extra->second.begin(), extra->second.end());
        }
        if (key == "opener") {
            expected = {"allow-open-url"};
        }
        EXPECT_EQ(identifiers, expected) << key;
    }
    EXPECT_EQ(granted.size(), 13u);
}

TEST(GrantTables, DenyNothingAndCarryOneCommandScope) {
    EXPECT_TRUE(rules().denied_commands().empty());
    EXPECT_TRUE(rules().scopes().global_scopes.empty());
    EXPECT_FALSE(rules().has_application_manifest());
    const auto& scopes = rules().scopes().command_scopes;
    ASSERT_EQ(scopes.size(), 1u);
    const auto url = [](const char* text) { return single_member_map("url", ScopeItem{text}); };
    EXPECT_EQ(scopes.at(kOpenUrlScope),
              (GrantScope{.allow = {url("https://*"), url("http://*"), url("mailto:*")}}));
    EXPECT_EQ(rules().scopes().converted_command_scopes.size(), 1u);
    EXPECT_TRUE(rules().scopes().converted_command_scopes.contains(kOpenUrlScope));
}

struct ManifestCounts {
    std::size_t records;
    std::size_t default_members;
};

TEST(PermissionCatalogue, HoldsTheStatedManifestsInByteOrder) {
    const std::vector<std::pair<std::string, ManifestCounts>> expected = {
        {"core", {0, 9}},           {"core:app", {28, 7}},      {"core:event", {8, 4}},
        {"core:image", {10, 5}},    {"core:menu", {44, 22}},    {"core:path", {16, 8}},
        {"core:resources", {2, 1}}, {"core:tray", {22, 11}},    {"core:webview", {36, 4}},
        {"core:window", {152, 26}}, {"notification", {32, 16}}, {"opener", {7, 3}},
        {"shell", {10, 1}},         {"updater", {8, 4}},
    };
    std::vector<std::pair<std::string, ManifestCounts>> actual;
    std::size_t allow = 0, deny = 0, members = 0;
    for (const auto& [key, manifest] : rules().catalogue()) {
        ASSERT_TRUE(manifest.default_group.has_value()) << key;
        EXPECT_EQ(manifest.default_group->identifier, "default");
        EXPECT_EQ(manifest.default_group->description, "");
        EXPECT_TRUE(manifest.further_groups.empty());
        EXPECT_FALSE(manifest.global_scope_schema.has_value());
        actual.push_back(
            {key, {manifest.permissions.size(), manifest.default_group->members.size()}});
        members += manifest.default_group->members.size();
        for (const auto& [identifier, record] : manifest.permissions) {
            EXPECT_EQ(identifier, record.identifier);
            (identifier.starts_with("allow-") ? allow : deny) += 1;
        }
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first);
        EXPECT_EQ(actual[i].second.records, expected[i].second.records) << expected[i].first;
        EXPECT_EQ(actual[i].second.default_members, expected[i].second.default_members)
            << expected[i].first;
    }
    EXPECT_EQ(allow, 188u);
    EXPECT_EQ(deny, 187u);
    EXPECT_EQ(members, 121u);
}

TEST(PermissionCatalogue, PerCommandRecordsHaveTheirOneForm) {
    const auto& app = rules().catalogue().at("core:app").permissions;
    EXPECT_EQ(app.begin()->first, "allow-app-hide");
    EXPECT_EQ(std::prev(app.end())->first, "deny-version");
    EXPECT_EQ(std::next(app.begin(), 13)->first, "allow-version");
    EXPECT_EQ(app.at("allow-velto-version"),
              (PermissionRecord{.identifier = "allow-velto-version",
                                .commands_allowed = {"velto_version"}}));
    EXPECT_EQ(app.at("deny-fetch-data-store-identifiers"),
              (PermissionRecord{.identifier = "deny-fetch-data-store-identifiers",
                                .commands_denied = {"fetch_data_store_identifiers"}}));
    const auto& resources = rules().catalogue().at("core:resources");
    EXPECT_EQ(resources.default_group->members, std::vector<std::string>{"allow-close"});
    EXPECT_EQ(resources.permissions.size(), 2u);
    EXPECT_TRUE(resources.permissions.contains("deny-close"));
}

TEST(PermissionCatalogue, DefaultGroupsKeepTheirWrittenOrder) {
    const auto& catalogue = rules().catalogue();
    EXPECT_EQ(catalogue.at("core").default_group->members,
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
    for (const auto& member : catalogue.at("core").default_group->members) {
        EXPECT_TRUE(catalogue.contains(member.substr(0, member.rfind(':')))) << member;
    }
    const auto& app = catalogue.at("core:app").default_group->members;
    EXPECT_EQ(app.front(), "allow-version");
    EXPECT_EQ(app[1], "allow-name");
    EXPECT_EQ(catalogue.at("opener").default_group->members,
              (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                        "allow-default-urls"}));
}

TEST(PermissionCatalogue, TheOpenerHasItsDefaultUrlsWithTelephoneAddresses) {
    const auto& opener = rules().catalogue().at("opener").permissions;
    EXPECT_EQ(opener.begin()->first, "allow-default-urls");
    const auto url = [](const char* text) { return single_member_map("url", ScopeItem{text}); };
    EXPECT_EQ(opener.at("allow-default-urls"),
              (PermissionRecord{.identifier = "allow-default-urls",
                                .scope_allow = std::vector{url("mailto:*"), url("tel:*"),
                                                           url("http://*"), url("https://*")}}));
    std::size_t with_scope = 0;
    for (const auto& [key, manifest] : rules().catalogue()) {
        for (const auto& [identifier, record] : manifest.permissions) {
            with_scope += record.scope_allow.has_value() ? 1 : 0;
            EXPECT_FALSE(record.scope_deny || record.platforms || record.version ||
                         record.description)
                << identifier;
        }
    }
    EXPECT_EQ(with_scope, 1u);
}

}  // namespace
}  // namespace quillmere
