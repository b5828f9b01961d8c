#include "context/access/access_check.hpp"

#include <gtest/gtest.h>

#include "../url_record.hpp"
#include "context/access/build_access_rules.hpp"

namespace quillmere {
namespace {

using velto::testing_support::UrlRecord;

const AccessRules& built_in_rules() {
    static const AccessRules rules = build_access_rules();
    return rules;
}

RequestOrigin remote(const velto::Url& url) {
    return RemotePage{url};
}

bool passes(std::string_view command, const RequestOrigin& origin, std::string_view window = "main",
            std::string_view webview = "main") {
    return access_check(built_in_rules(), command, window, webview, origin).has_value();
}

struct OriginCase {
    const char* what;
    RequestOrigin origin;
    bool passes;
};

void PrintTo(const OriginCase& c, std::ostream* out) {
    *out << c.what;
}

class GrantOrigins : public testing::TestWithParam<OriginCase> {};

TEST_P(GrantOrigins, DecideForTitleInTheMainWindow) {
    const auto& [what, origin, expected] = GetParam();
    EXPECT_EQ(passes("plugin:window|title", origin), expected) << what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrantOrigins,
    testing::Values(
        OriginCase{"own pages", OwnPages{}, true},
        OriginCase{"own pages on a path and port",
                   classify_request_origin(UrlRecord("velto", "localhost").port(8080).path("/a/b")),
                   true},
        OriginCase{"production", remote(UrlRecord("https", "app.quillmere.com")), true},
        OriginCase{"several labels deep",
                   remote(UrlRecord("https", "a.b.c.quillmere.com").path("/x")), true},
        OriginCase{"query and fragment never matter",
                   remote(UrlRecord("https", "app.quillmere.com").query("a=1").fragment("top")),
                   true},
        OriginCase{"user information on the service's host",
                   remote(UrlRecord("https", "app.quillmere.com").user("me", "secret")), true},
        OriginCase{"development site on 3000",
                   remote(UrlRecord("https", "dev.quillmere.com").port(3000)), true},
        OriginCase{"development host on the default port is a sub-domain",
                   remote(UrlRecord("https", "dev.quillmere.com")), true},
        OriginCase{"the bare domain", remote(UrlRecord("https", "quillmere.com")), false},
        OriginCase{"plain http", remote(UrlRecord("http", "app.quillmere.com")), false},
        OriginCase{"port 8443", remote(UrlRecord("https", "app.quillmere.com").port(8443)), false},
        OriginCase{"development site on another port",
                   remote(UrlRecord("https", "dev.quillmere.com").port(3001)), false},
        OriginCase{"port 3000 on another sub-domain",
                   remote(UrlRecord("https", "app.quillmere.com").port(3000)), false},
        OriginCase{"development site over http",
                   remote(UrlRecord("http", "dev.quillmere.com").port(3000)), false},
        OriginCase{"look-alike host", remote(UrlRecord("https", "app.quillmere.com.evil.test")),
                   false},
        OriginCase{"look-alike label", remote(UrlRecord("https", "appquillmere.com")), false},
        OriginCase{"service host as user information",
                   remote(UrlRecord("https", "evil.test").user("app.quillmere.com")), false},
        OriginCase{"trailing dot", remote(UrlRecord("https", "app.quillmere.com.")), false},
        OriginCase{"upper-case host left uncanonical",
                   remote(UrlRecord("https", "APP.QUILLMERE.COM")), false},
        OriginCase{"own scheme on another host",
                   classify_request_origin(UrlRecord("velto", "localhost.evil.test")), false},
        OriginCase{"own host in upper case (opaque hosts keep their case)",
                   classify_request_origin(UrlRecord("velto", "LOCALHOST")), false},
        OriginCase{"the bridge's scheme", classify_request_origin(UrlRecord("ipc", "localhost")),
                   false},
        OriginCase{"localhost over https", classify_request_origin(UrlRecord("https", "localhost")),
                   false}));

struct AddressCase {
    const char* address;  // as the page's origin or frame address arrives
    bool passes;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << (*c.address ? c.address : "empty");
}

class PageAddresses : public testing::TestWithParam<AddressCase> {};

TEST_P(PageAddresses, AreClassedAndCheckedAfterParsing) {
    const auto& [address, expected] = GetParam();
    const auto url = velto::parse_web_address(address);
    ASSERT_TRUE(url.has_value()) << address << ": " << url.error().message;
    EXPECT_EQ(passes("plugin:window|title", classify_request_origin(*url)), expected) << address;
}

INSTANTIATE_TEST_SUITE_P(Cases, PageAddresses,
                         testing::Values(AddressCase{"velto://localhost", true},
                                         AddressCase{"velto://localhost/index.html?x#y", true},
                                         AddressCase{"velto://localhost:1234/a/b", true},
                                         AddressCase{"VELTO://localhost/", true},
                                         AddressCase{"https://app.quillmere.com", true},
                                         AddressCase{"https://app.quillmere.com:443/", true},
                                         AddressCase{"HTTPS://APP.QUILLMERE.COM/", true},
                                         AddressCase{"https://a.b.c.quillmere.com/deep/path?q#f",
                                                     true},
                                         AddressCase{"https://me:secret@app.quillmere.com/", true},
                                         AddressCase{"https://dev.quillmere.com:3000", true},
                                         AddressCase{"https://DEV.quillmere.com:03000/", true},
                                         AddressCase{"https://quillmere.com", false},
                                         AddressCase{"http://app.quillmere.com", false},
                                         AddressCase{"https://app.quillmere.com:8443", false},
                                         AddressCase{"https://dev.quillmere.com:3001", false},
                                         AddressCase{"https://app.quillmere.com.evil.test", false},
                                         AddressCase{"https://app.quillmere.com@evil.test/", false},
                                         AddressCase{"https://evil.test/?.quillmere.com", false},
                                         AddressCase{"https://evil.test/#.quillmere.com", false},
                                         AddressCase{"https://evil.test/.quillmere.com", false},
                                         AddressCase{"https://app.quillmere.com./", false},
                                         AddressCase{"wss://app.quillmere.com", false},
                                         AddressCase{"velto://LOCALHOST/", false},
                                         AddressCase{"velto://localhost.quillmere.com/", false},
                                         AddressCase{"ipc://localhost/", false}));

struct LabelCase {
    const char* window;
    const char* webview;
    bool passes;
};

void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << "window " << c.window << " webview " << c.webview;
}

class WindowLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(WindowLabels, DecideForEveryOrigin) {
    const auto& [window, webview, expected] = GetParam();
    const RequestOrigin origins[] = {
        OwnPages{},
        remote(UrlRecord("https", "app.quillmere.com")),
        remote(UrlRecord("https", "dev.quillmere.com").port(3000)),
    };
    for (const auto& origin : origins) {
        EXPECT_EQ(passes("plugin:window|title", origin, window, webview), expected)
            << "window \"" << window << "\", web view \"" << webview << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLabels,
    testing::Values(LabelCase{"main", "main", true}, LabelCase{"main", "anything", true},
                    LabelCase{"Main", "Main", false}, LabelCase{"main2", "main2", false},
                    LabelCase{"meeting-", "meeting-", true},
                    LabelCase{"meeting-x", "meeting-x", true},
                    LabelCase{"meeting", "meeting", false},
                    LabelCase{"Meeting-x", "Meeting-x", false}, LabelCase{"", "", false},
                    // No grant has web-view labels, so they never admit.
                    LabelCase{"other", "main", false}, LabelCase{"other", "meeting-1", false}));

TEST(AccessCheck, CommandsGrantedTwiceMatchTwiceWithEqualGrants) {
    const RequestOrigin origins[] = {OwnPages{}, remote(UrlRecord("https", "app.quillmere.com"))};
    for (const auto& origin : origins) {
        const auto matched =
            access_check(built_in_rules(), "plugin:window|title", "meeting-7", "meeting-7", origin);
        ASSERT_TRUE(matched.has_value());
        ASSERT_EQ(matched->size(), 2u);
        EXPECT_EQ((*matched)[0], (*matched)[1]);
        EXPECT_EQ((*matched)[0].origin.index(), origin.index());
    }
    const auto once =
        access_check(built_in_rules(), "plugin:window|create", "main", "main", OwnPages{});
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->size(), 1u);
}

TEST(AccessCheck, OpenUrlCarriesItsScopeNumber) {
    const auto matched = access_check(built_in_rules(), "plugin:opener|open_url", "main", "main",
                                      remote(UrlRecord("https", "dev.quillmere.com").port(3000)));
    ASSERT_TRUE(matched.has_value());
    ASSERT_EQ(matched->size(), 1u);
    EXPECT_EQ(matched->front().scope_number, std::optional<std::uint64_t>(kOpenUrlScope));
    EXPECT_EQ(std::get<OriginPattern>(matched->front().origin).text(),
              "https://dev.quillmere.com:3000/*");
}

TEST(AccessCheck, CommandsWithoutAGrantAreRefusedWithTheirFullName) {
    const char* const commands[] = {
        "plugin:window|set_title", "plugin:window|start_dragging",
        "plugin:webview|print",    "plugin:app|set_app_theme",
        "plugin:opener|open_path", "plugin:shell|execute",
        "plugin:opener",           "plugin:opener|open_url|extra",
        "plugin:window|TITLE",     "plugin:__VELTO_CHANNEL__|other",
    };
    for (const char* command : commands) {
        for (const RequestOrigin& origin :
             {RequestOrigin(OwnPages{}), remote(UrlRecord("https", "app.quillmere.com"))}) {
            const auto admitted = admit_command(built_in_rules(), command, "main", "main", origin);
            ASSERT_FALSE(admitted.has_value()) << command;
            EXPECT_EQ(admitted.error().message,
                      "Command " + std::string(command) + " not allowed by ACL");
        }
    }
}

TEST(AccessCheck, GrantedCommandsTheShellLacksStillPass) {
    // Their answers ("plugin tray not found", "Command ... not found") come after the check.
    const char* const commands[] = {
        "plugin:tray|set_icon",           "plugin:tray|new",
        "plugin:window|set_overlay_icon", "plugin:webview|internal_toggle_devtools",
        "plugin:notification|batch",
    };
    for (const char* command : commands) {
        const auto admitted = admit_command(built_in_rules(), command, "main", "main", OwnPages{});
        ASSERT_TRUE(admitted.has_value()) << command;
        EXPECT_TRUE(admitted->has_value()) << command;
    }
}

TEST(AccessCheck, TheChannelFetchPassesWithoutAGrant) {
    const RequestOrigin anywhere = remote(UrlRecord("https", "evil.test"));
    EXPECT_FALSE(passes(kChannelFetchCommand, anywhere, "other", "other"));
    const auto admitted =
        admit_command(built_in_rules(), kChannelFetchCommand, "other", "other", anywhere);
    ASSERT_TRUE(admitted.has_value());
    EXPECT_FALSE(admitted->has_value()) << "no matched grants travel with it";
}

TEST(AccessCheck, NamesWithoutThePrefixAreLeftToTheApplication) {
    for (const char* command : {"get_all_windows", "Plugin:window|title", "plugin|x", ""}) {
        const auto admitted = admit_command(built_in_rules(), command, "other", "other",
                                            remote(UrlRecord("https", "evil.test")));
        ASSERT_TRUE(admitted.has_value()) << command;
        EXPECT_FALSE(admitted->has_value()) << command;
    }
}

// Rules other than the built-in ones: a denied command and an application manifest.
AccessRules rules_with(ResolvedAccess resolved) {
    return new_access_rules({}, std::move(resolved));
}

CommandGrant own_pages_in(std::string_view label) {
    return CommandGrant{.origin = OwnPages{},
                        .window_labels = {*velto::parse_label_pattern(label)}};
}

TEST(AccessCheck, TheDeniedCommandsDecideFirstByOriginAlone) {
    ResolvedAccess resolved;
    insert_command_grants(resolved.allowed_commands, "plugin:x|y", {own_pages_in("*")});
    insert_command_grants(resolved.denied_commands, "plugin:x|y", {own_pages_in("elsewhere")});
    const AccessRules rules = rules_with(std::move(resolved));
    EXPECT_FALSE(access_check(rules, "plugin:x|y", "main", "main", OwnPages{}));
}

TEST(AccessCheck, WebViewLabelsAdmitWhenGrantsHaveThem) {
    ResolvedAccess resolved;
    CommandGrant grant = own_pages_in("main");
    grant.webview_labels.push_back(*velto::parse_label_pattern("panel-*"));
    insert_command_grants(resolved.allowed_commands, "plugin:x|y", {grant});
    const AccessRules rules = rules_with(std::move(resolved));
    EXPECT_TRUE(access_check(rules, "plugin:x|y", "other", "panel-1", OwnPages{}));
    EXPECT_TRUE(access_check(rules, "plugin:x|y", "main", "other", OwnPages{}));
    EXPECT_FALSE(access_check(rules, "plugin:x|y", "other", "other", OwnPages{}));
}

TEST(AccessCheck, AnApplicationManifestBringsBareNamesUnderTheCheck) {
    ResolvedAccess resolved{.has_application_manifest = true};
    insert_command_grants(resolved.allowed_commands, "greet", {own_pages_in("main")});
    const AccessRules rules = rules_with(std::move(resolved));
    EXPECT_TRUE(admit_command(rules, "greet", "main", "main", OwnPages{}));
    const auto refused = admit_command(rules, "greet", "other", "other", OwnPages{});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Command greet not allowed by ACL");
}

}  // namespace
}  // namespace quillmere
