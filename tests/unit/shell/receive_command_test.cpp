#include "shell/receive_command.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/bridge/channel_command.hpp"
#include "shell/command_name.hpp"
#include "shell/invoke_key.hpp"
#include "shell/request_origin.hpp"

namespace velto {
namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";

Url url(std::string_view text) {
    return parse_web_address(text).value();
}

CommandRequest request(std::string cmd, std::string key = std::string(kKey)) {
    return CommandRequest{
        .cmd = std::move(cmd),
        .callback = 1,
        .error = 2,
        .url = url("velto://localhost/index.html"),
        .body = nlohmann::json{{"a", 1}},
        .headers = {{"Velto-Channel-Id", "0"}},
        .invoke_key = std::move(key),
    };
}

// A shell with one plug-in "known" whose handler knows the command "run", and the channel
// plug-in over its parked data.
class ReceiveCommandTest : public testing::Test {
  protected:
    CommandEnvironment environment() {
        return CommandEnvironment{
            .bridge_key = kKey,
            .shell = ShellHandle(),
            .webview = WebviewRef{"main", "main"},
            .dispatch_to_plugin = [this](std::string_view plugin,
                                         Invocation& invocation) -> std::optional<bool> {
                dispatched.push_back(std::string(plugin) + "|" + invocation.command);
                if (plugin == "__VELTO_CHANNEL__") {
                    return handle_channel_command(invocation, parked);
                }
                if (plugin != "known") {
                    return std::nullopt;
                }
                if (invocation.command != "run") {
                    return false;
                }
                EXPECT_EQ(invocation.webview, (WebviewRef{"main", "main"}));
                EXPECT_EQ(std::get<nlohmann::json>(invocation.body), nlohmann::json({{"a", 1}}));
                invocation.responder.ok("ran");
                return true;
            },
            .report = [this](std::string_view line) { reported.emplace_back(line); },
        };
    }

    std::optional<CommandReply> receive(CommandRequest command) {
        auto reply = std::make_shared<std::optional<CommandReply>>();
        receive_command(std::move(command), CommandResponder([reply](CommandReply answer) {
                            *reply = std::move(answer);
                        }),
                        environment());
        return *reply;
    }

    std::vector<std::string> dispatched;
    std::vector<std::string> reported;
    ParkedChannelData parked;
};

TEST_F(ReceiveCommandTest, DispatchesByPluginAndCommandName) {
    EXPECT_EQ(receive(request("plugin:known|run")), CommandReply::ok("ran"));
    // Text after a second bar is not part of the command name.
    EXPECT_EQ(receive(request("plugin:known|run|extra")), CommandReply::ok("ran"));
    EXPECT_EQ(dispatched, (std::vector<std::string>{"known|run", "known|run"}));
}

TEST_F(ReceiveCommandTest, AnswersWhatNoHandlerTakes) {
    EXPECT_EQ(receive(request("plugin:known|walk")),
              CommandReply::error_message("Command walk not found"));
    EXPECT_EQ(receive(request("plugin:known")), CommandReply::error_message("Command  not found"));
    EXPECT_EQ(receive(request("plugin:tray|set_icon")),
              CommandReply::error_message("plugin tray not found"));
    // Names without the exact prefix are the application's own, and it has none.
    EXPECT_EQ(receive(request("get_all_windows")),
              CommandReply::error_message("Command get_all_windows not found"));
    EXPECT_EQ(receive(request("Plugin:known|run")),
              CommandReply::error_message("Command Plugin:known|run not found"));
    EXPECT_EQ(dispatched, (std::vector<std::string>{"known|walk", "known|", "tray|set_icon"}));
}

TEST_F(ReceiveCommandTest, WrongKeyIsDroppedWithOneLineThatNeverShowsTheKey) {
    for (const std::string& key : {std::string("0123456789abcdefghiJ"), std::string("short"),
                                   std::string(""), std::string(kKey.substr(1)) + "\n"}) {
        EXPECT_FALSE(receive(request("plugin:known|run", key))) << key;
    }
    EXPECT_TRUE(dispatched.empty());
    ASSERT_EQ(reported.size(), 4u);
    for (const std::string& line : reported) {
        EXPECT_NE(line.find("__VELTO_INVOKE_KEY__"), std::string::npos);
        EXPECT_EQ(line.find(kKey), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

TEST_F(ReceiveCommandTest, ChannelFetchAnswersParkedDataOnce) {
    parked.park(ParkedBody{std::vector<std::uint8_t>{1, 2, 3}});
    EXPECT_EQ(receive(request("plugin:__VELTO_CHANNEL__|fetch")),
              CommandReply::ok_bytes({1, 2, 3}));
    EXPECT_EQ(receive(request("plugin:__VELTO_CHANNEL__|fetch")),
              CommandReply::error_message("data not found"));
    EXPECT_EQ(receive(request("plugin:__VELTO_CHANNEL__|other")),
              CommandReply::error_message("Command other not found"));
}

TEST(InvokeKey, MismatchLineEscapesControlCharacters) {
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
    const auto empty = split_command_name("plugin:|");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->plugin, "");
    EXPECT_EQ(empty->command, "");
    EXPECT_FALSE(split_command_name("PLUGIN:window|title"));
    EXPECT_FALSE(split_command_name("plugin"));
}

TEST(ClassRequestOrigin, OnlyVeltoLocalhostIsOwn) {
    for (const char* own :
         {"velto://localhost", "velto://localhost/meetingroom/x?y#z", "velto://localhost:8080/"}) {
        EXPECT_EQ(class_request_origin(url(own)), RequestOrigin(OwnPagesOrigin{})) << own;
    }
    for (const char* remote :
         {"https://app.quillmere.com", "http://localhost", "velto://localhost.evil.com",
          "velto://127.0.0.1", "ipc://localhost"}) {
        EXPECT_TRUE(std::holds_alternative<RemoteOrigin>(class_request_origin(url(remote))))
            << remote;
    }
}

}  // namespace
}  // namespace velto
