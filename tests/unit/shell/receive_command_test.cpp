/*
 * Tests receive_command, which either drops a page's command request, refuses it, or routes it to
 * a plug-in handler and answers through a responder. The fixture builds a CommandEnvironment in
 * which admit asks the access rules and dispatch records every plug-in call while playing the
 * channel, opener and window plug-ins. Its report callback collects log lines. The tests pin the
 * order of checks. The invoke key is checked first. Names with the exact "plugin:" prefix then go
 * to the access rules, and only then to dispatch. A body is read only for a granted command whose
 * handler takes one.
 */
#include "shell/bridge/receive_command.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/access/access_rules.hpp"
#include "context/access/build_access_rules.hpp"
#include "shell/bridge/channel_command.hpp"
#include "shell/bridge/invoke_key.hpp"
#include "shell/commands/command_name.hpp"
#include "support/glob.hpp"

namespace velto {
namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";

Url url(std::string_view text) {
    return parse_web_address(text).value();
}

// Builds a request from the local main page whose JSON body {"a": 1} is what the window handler
// below checks for; no body reader is set.
CommandRequest request(std::string cmd, std::string key = std::string(kKey)) {
    return CommandRequest{
        .cmd = std::move(cmd),
        .callback = 1,
        .error = 2,
        .url = url("velto://localhost/index.html"),
        .body = nlohmann::json{{"a", 1}},
        .headers = {{"Velto-Channel-Id", "0"}},
        .invoke_key = std::move(key),
        .read_body = nullptr,
        .body_source = {},
    };
}

// The built-in access rules, a plug-in "window" whose handler knows only "get_all_windows", a
// plug-in "opener" that knows "open_url", and the channel plug-in over its parked data.
class ReceiveCommandTest : public testing::Test {
  protected:
    // Built anew for each request, so a test that changes rules or webview affects the next
    // request.
    CommandEnvironment environment() {
        return CommandEnvironment{
            .bridge_key = kKey,
            .shell = ShellHandle(),
            .webview = webview,
            .document = 0,
            .admit =
                [this](std::string_view command, const WebviewRef& caller,
                       const quillmere::RequestOrigin& origin) {
                    // Hands the rules both labels of the calling webview and the request origin,
                    // so a grant can depend on window label and page.
                    return quillmere::admit_command(rules, command, caller.window_label,
                                                    caller.label, origin);
                },
            .dispatch_to_plugin = [this](std::string_view plugin,
                                         Invocation& invocation) -> DispatchOutcome {
                dispatched.push_back(std::string(plugin) + "|" + invocation.command);
                // The channel plug-in answers from parked data; when handle_channel_command
                // returns false the call is reported as an unknown command.
                if (plugin == "__VELTO_CHANNEL__") {
                    return handle_channel_command(invocation, parked)
                               ? DispatchOutcome::taken
                               : DispatchOutcome::unknown_command;
                }
                // Keeps the grants open_url was handed so a test can inspect them after the call.
                if (plugin == "opener" && invocation.command == "open_url") {
                    grants = invocation.grants;
                    invocation.responder.ok(nullptr);
                    return DispatchOutcome::taken;
                }
                if (plugin != "window") {
                    return DispatchOutcome::unknown_plugin;
                }
                if (invocation.command != "get_all_windows") {
                    return DispatchOutcome::unknown_command;
                }
                // These checks run inside the handler, so every granted call also verifies that
                // the caller's webview, the body and a non-null grant set reach the plug-in.
                EXPECT_EQ(invocation.webview, webview);
                EXPECT_EQ(std::get<nlohmann::json>(invocation.body), nlohmann::json({{"a", 1}}));
                EXPECT_TRUE(invocation.grants);
                invocation.responder.ok("ran");
                return DispatchOutcome::taken;
            },
            .report = [this](std::string_view line) { reported.emplace_back(line); },
        };
    }

    // Returns the reply the responder got, or nothing if it was never called, as for a dropped
    // request. The slot is read right after receive_command returns, so an answer given later
    // would not show here.
    std::optional<CommandReply> receive(CommandRequest command) {
        auto reply = std::make_shared<std::optional<CommandReply>>();
        receive_command(std::move(command), CommandResponder([reply](CommandReply answer) {
                            *reply = std::move(answer);
                        }),
                        environment());
        return *reply;
    }

    // Fields the environment's callbacks read and write through this. A test may replace rules or
    // webview between requests.
    quillmere::AccessRules rules = quillmere::build_access_rules();
    WebviewRef webview{"main", "main"};
    std::vector<std::string> dispatched;
    std::vector<std::string> reported;
    std::shared_ptr<const MatchedGrants> grants;
    ParkedChannelData parked;
};

CommandRequest from(std::string cmd, std::string_view page) {
    CommandRequest command = request(std::move(cmd));
    command.url = url(page);
    return command;
}

TEST_F(ReceiveCommandTest, DispatchesWhatTheGrantsAdmit) {
    EXPECT_EQ(receive(request("plugin:window|get_all_windows")), CommandReply::ok("ran"));
    EXPECT_EQ(receive(from("plugin:window|get_all_windows", "https://app.quillmere.com/inbox")),
              CommandReply::ok("ran"));
    // A window labelled "meeting-1" is admitted as well, making three calls that reach the
    // handler.
    webview = {"meeting-1", "meeting-1"};
    EXPECT_EQ(receive(request("plugin:window|get_all_windows")), CommandReply::ok("ran"));
    EXPECT_EQ(dispatched.size(), 3u);
}

TEST_F(ReceiveCommandTest, RefusesWhatTheGrantsDoNotAdmitBeforeAnyPluginSeesIt) {
    const auto refused = [](std::string_view cmd) {
        return CommandReply::error_message("Command " + std::string(cmd) + " not allowed by ACL");
    };
    // Ungranted commands, names with a missing or extra "|" part, and an unknown plug-in all get
    // the same ACL refusal.
    for (const char* cmd : {"plugin:window|start_dragging", "plugin:webview|print", "plugin:opener",
                            "plugin:opener|open_url|x", "plugin:nope|x"}) {
        EXPECT_EQ(receive(request(cmd)), refused(cmd)) << cmd;
    }
    const char* granted = "plugin:window|get_all_windows";
    EXPECT_EQ(receive(from(granted, "http://app.quillmere.com")), refused(granted));
    EXPECT_EQ(receive(from(granted, "https://app.quillmere.com:8443")), refused(granted));
    EXPECT_EQ(receive(from(granted, "https://quillmere.com.evil.test")), refused(granted));
    // Window labels are matched case-sensitively, so "Main" is refused.
    webview = {"Main", "Main"};
    EXPECT_EQ(receive(request(granted)), refused(granted));
    // Nothing was dispatched, which shows that the rules run before any plug-in sees a command.
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(ReceiveCommandTest, AnswersWhatNoHandlerTakes) {
    EXPECT_EQ(receive(request("plugin:window|set_overlay_icon")),
              CommandReply::error_message("Command set_overlay_icon not found"));
    EXPECT_EQ(receive(request("plugin:tray|set_icon")),
              CommandReply::error_message("plugin tray not found"));
    // Names without the exact prefix are the application's own; it has none, and the grants
    // are never asked about them.
    EXPECT_EQ(receive(request("get_all_windows")),
              CommandReply::error_message("Command get_all_windows not found"));
    EXPECT_EQ(receive(request("Plugin:window|get_all_windows")),
              CommandReply::error_message("Command Plugin:window|get_all_windows not found"));
    // Only the two prefixed names reached dispatch; the bare and wrongly cased names were answered
    // without it.
    EXPECT_EQ(dispatched, (std::vector<std::string>{"window|set_overlay_icon", "tray|set_icon"}));
}

TEST_F(ReceiveCommandTest, HandsTheMatchedGrantsToTheCommand) {
    EXPECT_EQ(receive(request("plugin:opener|open_url")), CommandReply::ok(nullptr));
    ASSERT_TRUE(grants);
    EXPECT_FALSE(grants->empty());
    // In this setup every grant matched for open_url is limited to the app's own pages.
    EXPECT_TRUE(std::ranges::all_of(*grants, [](const quillmere::CommandGrant& grant) {
        return std::holds_alternative<quillmere::OwnPages>(grant.origin);
    }));
}

// The key is checked before the access rules: an ungranted command with a wrong key is
// dropped as silently as a granted one.
TEST_F(ReceiveCommandTest, WrongKeyIsDroppedWithOneLineThatNeverShowsTheKey) {
    // A key with one character in the wrong case, a short key, an empty key, and a shorter key
    // plus a newline. Four keys times two commands gives 8 dropped requests and 8 report lines.
    for (const std::string& key : {std::string("0123456789abcdefghiJ"), std::string("short"),
                                   std::string(""), std::string(kKey.substr(1)) + "\n"}) {
        for (const char* command : {"plugin:window|get_all_windows", "plugin:window|show"}) {
            EXPECT_FALSE(receive(request(command, key))) << command << " " << key;
        }
    }
    EXPECT_TRUE(dispatched.empty());
    ASSERT_EQ(reported.size(), 8u);
    for (const std::string& line : reported) {
        // Each line names the key field and never contains the expected key. It stays on one line
        // even when the sent key held a newline.
        EXPECT_NE(line.find("__VELTO_INVOKE_KEY__"), std::string::npos);
        EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

// The fetch command passes without any grant, from any page.
TEST_F(ReceiveCommandTest, ChannelFetchAnswersParkedDataOnce) {
    webview = {"elsewhere", "elsewhere"};
    // Data is parked under the calling webview's label "elsewhere". It is returned once, even to
    // an outside page, and the second fetch finds the slot empty.
    parked.park("elsewhere", ParkedBody{std::vector<std::uint8_t>{1, 2, 3}});
    EXPECT_EQ(receive(from("plugin:__VELTO_CHANNEL__|fetch", "https://example.com")),
              CommandReply::ok_bytes({1, 2, 3}));
    EXPECT_EQ(receive(request("plugin:__VELTO_CHANNEL__|fetch")),
              CommandReply::error_message("data not found"));
}

// Reading a body can end the process (the engine's Blob bodies), so only a plug-in command
// that a grant let through, and whose handler takes a body, has its body read: never the
// channel fetch or a bare name, from any page, granted or not.
TEST_F(ReceiveCommandTest, ReadsABodyOnlyForAGrantedCommandThatTakesOne) {
    std::vector<std::string> read;
    const auto with_body = [&read](const std::string& cmd, std::string_view page) {
        CommandRequest command = from(cmd, page);
        // The reader records which command had its body read and returns the body the window
        // handler expects.
        command.read_body = [&read, cmd]() -> std::optional<ReadBody> {
            read.push_back(cmd);
            return ReadBody{nlohmann::json{{"a", 1}}, {}};
        };
        return command;
    };
    const std::string fetch(quillmere::kChannelFetchCommand);
    const auto data_not_found = CommandReply::error_message("data not found");
    const auto x_not_found = CommandReply::error_message("Command x not found");
    // Under the built-in rules, the fetch and a bare name from an outside page are answered
    // without a read; only the granted window command is read.
    EXPECT_EQ(receive(with_body(fetch, "https://evil.test")), data_not_found);
    EXPECT_EQ(receive(with_body("x", "https://evil.test")), x_not_found);
    EXPECT_EQ(receive(with_body("plugin:window|get_all_windows", "velto://localhost/")),
              CommandReply::ok("ran"));

    // Grants the fetch and the bare name "x" on own pages in every window, to show that a grant
    // alone does not cause a read.
    quillmere::ResolvedAccess granting_both{.has_application_manifest = true};
    for (const std::string& cmd : {fetch, std::string("x")}) {
        quillmere::insert_command_grants(
            granting_both.allowed_commands, cmd,
            {quillmere::CommandGrant{.origin = quillmere::OwnPages{},
                                     .window_labels = {parse_label_pattern("*").value()}}});
    }
    rules = quillmere::new_access_rules({}, std::move(granting_both));
    EXPECT_EQ(receive(with_body(fetch, "velto://localhost/")), data_not_found);
    EXPECT_EQ(receive(with_body("x", "velto://localhost/")), x_not_found);
    // Across all five requests only the admitted plug-in command had its body read.
    EXPECT_EQ(read, std::vector<std::string>{"plugin:window|get_all_windows"});
}

TEST(InvokeKey, MismatchLineEscapesControlCharacters) {
    // Control bytes and DEL are written as \xNN, a quote or backslash gets a backslash, and other
    // bytes pass as they are; a one-character-shorter key does not match.
    EXPECT_EQ(invoke_key_mismatch_line("a\nb\x1b\"\\\x7f"
                                       "c\xc3\xa9"),
              "IPC request dropped: wrong __VELTO_INVOKE_KEY__ \"a\\x0ab\\x1b\\\"\\\\\\x7f"
              "c\xc3\xa9\"");
    EXPECT_TRUE(invoke_key_matches(kKey, kKey));
    EXPECT_FALSE(invoke_key_matches(kKey.substr(1), kKey));
}

TEST(SplitCommandName, FindsPluginAndCommand) {
    const auto plain = split_command_name("plugin:window|set_badge_count");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->plugin, "window");
    EXPECT_EQ(plain->command, "set_badge_count");
    // An empty plug-in and an empty command are still a valid split; the prefix must be lower
    // case, and a name without ":" fails.
    const auto empty = split_command_name("plugin:|");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->plugin, "");
    EXPECT_EQ(empty->command, "");
    EXPECT_FALSE(split_command_name("PLUGIN:window|title"));
    EXPECT_FALSE(split_command_name("plugin"));
}

}  // namespace
}  // namespace velto
