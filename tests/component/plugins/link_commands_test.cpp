// The link commands of the opener and the process launcher as a page in the main window calls
// them through the bridge, with the built-in grants and a recording system launcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "context/application_context.hpp"
#include "context/build_application_context.hpp"
#include "plugins/launcher/launcher_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "shell_fixture.hpp"

namespace velto {
namespace {

using platform::headless::LaunchRecord;
using ::testing::ElementsAre;
using testing::Probe;
using testing::ShellRun;
using ::testing::UnorderedElementsAre;

struct Call {
    std::string command;
    std::string body;
};

class LinkCommands : public ::testing::Test {
  protected:
    LinkCommands() {
        run.inputs.context =
            std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
        run.add(init_process_launcher());
        run.add(build_opener_plugin(true));
    }

    // Sends the calls from the program's own page in "main" and gives back each answer's body
    // once all have come.
    std::vector<std::string> call(std::vector<Call> calls) {
        // on_ready is set before the probe plug-in is added at the next step, so the requests go
        // out only once the shell reports ready. Every call is sent first, and then the first quit
        // check is queued behind them.
        probe.on_ready = [this, calls](ShellHandle shell) {
            for (const auto& [command, body] : calls) {
                // Web view 0 is the page in "main". Each request becomes one exchange there, kept
                // in the order it was sent.
                run.platform.send_scheme_request(0, "ipc", post(command, body, shell));
            }
            quit_when_answered(shell, calls.size());
        };
        run.add(probe.plugin("ready"));
        // run() returns the code given to quit, which is 0 from quit_when_answered.
        EXPECT_EQ(run.run(), 0);
        std::vector<std::string> answers;
        // Answers are read in exchange order, which is the order of the calls. The tests can
        // compare them by position even when the handlers finish in another order.
        for (const auto& exchange : run.platform.webviews().at(0)->exchanges) {
            const auto& body = exchange.response->body;
            answers.emplace_back(body.begin(), body.end());
        }
        return answers;
    }

    // The targets the recording system launcher was asked to open, each with an optional
    // application name.
    std::vector<LaunchRecord> opened() { return run.platform.launcher().opened(); }

    ShellRun run;
    Probe probe;

  private:
    // The command name as the page's script encodes it into the path.
    static std::string encoded(const std::string& command) {
        std::string path;
        for (const char c : command) {
            // Only ':' and '|' are escaped, so "plugin:opener|open_url" becomes
            // "plugin%3Aopener%7Copen_url". Every other character passes through unchanged.
            path += c == ':' ? "%3A" : c == '|' ? "%7C" : std::string(1, c);
        }
        return path;
    }

    static platform::SchemeRequest post(const std::string& command, const std::string& body,
                                        ShellHandle shell) {
        // Built like the page script's request: a JSON body, the page's own origin, the callback
        // and error ids, and the invoke key taken from this run's shell.
        return platform::SchemeRequest{
            .method = "POST",
            .uri = "ipc://localhost/" + encoded(command),
            .headers = {{"Content-Type", "application/json"},
                        {"Origin", "velto://localhost"},
                        {"Velto-Callback", "1"},
                        {"Velto-Error", "2"},
                        {"Velto-Invoke-Key", std::string(shell.bridge_key())}},
            .body = std::vector<std::uint8_t>(body.begin(), body.end()),
        };
    }

    // The open commands answer from workers; the loop ends once every answer has landed.
    void quit_when_answered(ShellHandle shell, std::size_t count) {
        // Each check is its own task on the loop. When not every answer has come, it sleeps 1 ms
        // and posts the next check, so the loop can run other queued work between checks.
        run.platform.loop().post([this, shell, count] {
            const auto& exchanges = run.platform.webviews().at(0)->exchanges;
            // Both conditions are needed, because a matching count only says each request has an
            // exchange, not that its response has come back.
            const bool all = exchanges.size() == count &&
                             std::ranges::all_of(exchanges, [](const auto& exchange) {
                                 return exchange.response.has_value();
                             });
            if (all) {
                shell.quit(0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // This only posts the next check and then returns, so the stack does not grow.
            quit_when_answered(shell, count);
        });
    }
};

// Of the seven calls, only the https and mailto URLs pass the granted scope. The tel URL, the
// upper-case scheme and the named application are refused with the target in the text. A missing
// url and a number fail argument parsing. Only the two allowed targets reach the launcher, both
// without an application, since "with":null counts as none.
TEST_F(LinkCommands, OpenUrlOpensWhatTheGrantedScopeAllows) {
    const auto answers = call({
        {"plugin:opener|open_url", R"({"url":"https://example.com/a?b#c"})"},
        {"plugin:opener|open_url", R"({"url":"mailto:someone@example.com","with":null})"},
        {"plugin:opener|open_url", R"({"url":"tel:+4930123"})"},
        {"plugin:opener|open_url", R"({"url":"HTTPS://example.com"})"},
        {"plugin:opener|open_url", R"({"url":"https://example.com","with":"Firefox"})"},
        {"plugin:opener|open_url", R"({})"},
        {"plugin:opener|open_url", R"({"url":7})"},
    });
    EXPECT_THAT(
        answers,
        ElementsAre(
            "null", "null", R"("Not allowed to open url tel:+4930123")",
            R"("Not allowed to open url HTTPS://example.com")",
            R"("Not allowed to open url https://example.com with Firefox")",
            R"("invalid args `url` for command `open_url`: command open_url missing required key url")",
            R"("invalid args `url` for command `open_url`: invalid type: number, expected a string")"));
    // The tasks run on several threads: their launches come in any order.
    EXPECT_THAT(opened(),
                UnorderedElementsAre(LaunchRecord{"https://example.com/a?b#c", std::nullopt},
                                     LaunchRecord{"mailto:someone@example.com", std::nullopt}));
}

// The path is checked against the regex in the expected refusal. "tel:12" passes: "tel:1" matches
// \w+ and ".+" takes "2". "tel:+1" and "mailto:?to=x" fail, because '+' and '?' are not word
// characters. "FIREFOX" is launched as "Firefox", while an unknown name fails as an argument
// error.
TEST_F(LinkCommands, ShellOpenFiltersByPatternAndNamesApplicationsFromTheTable) {
    const auto answers = call({
        {"plugin:shell|open", R"({"path":"tel:12"})"},
        {"plugin:shell|open", R"({"path":"https://example.com","with":"FIREFOX"})"},
        {"plugin:shell|open", R"({"path":"tel:+1"})"},
        {"plugin:shell|open", R"({"path":"mailto:?to=x"})"},
        {"plugin:shell|open", R"({"path":"https://example.com","with":"netscape"})"},
    });
    // The regex's backslashes are doubled because the answer body is a JSON string.
    const std::string refused =
        R"("Scoped command argument at position 0 was found, but failed regex validation )"
        R"(^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+")";
    EXPECT_THAT(
        answers,
        ElementsAre("null", "null", refused, refused,
                    R"("invalid args `with` for command `open`: unknown program netscape")"));
    EXPECT_THAT(opened(), UnorderedElementsAre(LaunchRecord{"tel:12", std::nullopt},
                                               LaunchRecord{"https://example.com", "Firefox"}));
}

TEST_F(LinkCommands, TargetsWithAControlCharacterAreRefusedBeforeTheScopeAndNeverOpened) {
    const auto answers = call({
        {"plugin:opener|open_url", R"({"url":"https://example.com/x\u0000tail"})"},
        {"plugin:opener|open_url", R"({"url":"https://example.com/x\nfile:///etc/passwd"})"},
        {"plugin:opener|open_url", R"({"url":"tel:+49\u007f"})"},
        {"plugin:shell|open", R"({"path":"https://example.com\u0000"})"},
        {"plugin:shell|open", R"({"path":"tel:12\r\n"})"},
    });
    const auto refused = [](std::string what, std::string character, int byte) {
        return R"("Refused )" + what + ": it holds the control character " + character +
               " at byte " + std::to_string(byte) + R"(, and no target may hold one")";
    };
    EXPECT_THAT(answers, ElementsAre(refused("url", "U+0000", 21), refused("url", "U+000A", 21),
                                     refused("url", "U+007F", 7), refused("path", "U+0000", 19),
                                     refused("path", "U+000D", 6)));
    EXPECT_TRUE(opened().empty());
}

// fail_with makes launches in the recording launcher fail with the given system text. The opener
// answers that text unchanged, and the shell's open adds the prefix "Scoped shell IO error: ".
TEST_F(LinkCommands, ALauncherThatCannotStartIsReportedWithTheSystemText) {
    run.platform.launcher().fail_with("No such file or directory");
    const auto answers = call({
        {"plugin:opener|open_url", R"({"url":"https://example.com"})"},
        {"plugin:shell|open", R"({"path":"https://example.com"})"},
    });
    EXPECT_THAT(answers, ElementsAre(R"("No such file or directory")",
                                     R"("Scoped shell IO error: No such file or directory")"));
}

// None of these five commands is in the built-in grants, so the ACL answers each by its full name
// and no target reaches the launcher.
TEST_F(LinkCommands, UngrantedCommandsAreRefusedBeforeTheirHandler) {
    const auto answers = call({
        {"plugin:shell|execute", R"({"program":"sh","args":[]})"},
        {"plugin:shell|spawn", R"({"program":"sh","args":[],"onEvent":"__CHANNEL__:1"})"},
        {"plugin:shell|kill", R"({"pid":1})"},
        {"plugin:opener|open_path", R"({"path":"/etc/passwd"})"},
        {"plugin:opener|reveal_item_in_dir", R"({"paths":["/etc/passwd"]})"},
    });
    EXPECT_THAT(answers,
                ElementsAre(R"("Command plugin:shell|execute not allowed by ACL")",
                            R"("Command plugin:shell|spawn not allowed by ACL")",
                            R"("Command plugin:shell|kill not allowed by ACL")",
                            R"("Command plugin:opener|open_path not allowed by ACL")",
                            R"("Command plugin:opener|reveal_item_in_dir not allowed by ACL")"));
    EXPECT_TRUE(opened().empty());
}

// The handlers themselves, as a grant would let a page reach them.
TEST_F(LinkCommands, UngrantedHandlersRefuseEveryProgramAndPath) {
    // These calls skip the bridge and its ACL: dispatch_to_plugin hands each invocation straight
    // to the plug-in.
    std::vector<std::optional<CommandReply>> replies;
    probe.on_ready = [&replies](ShellHandle shell) {
        const std::pair<const char*, nlohmann::json> calls[] = {
            {"spawn", {{"program", "sh"}, {"args", nlohmann::json::array()}}},
            {"spawn", {{"program", "sh"}, {"options", {{"sidecar", true}}}}},
            {"kill", {{"pid", 4242}}},
            {"stdin_write", {{"pid", 4242}, {"buffer", "x"}}},
        };
        for (const auto& [command, body] : calls) {
            // A fresh slot per call. wait() blocks until this handler answers, so the replies keep
            // the order of the calls.
            testing::ReplySlot slot;
            auto invocation =
                testing::invocation_for(shell, command, body, "main", slot.responder());
            shell.dispatch_to_plugin("shell", invocation);
            replies.push_back(slot.wait());
        }
        testing::ReplySlot slot;
        auto invocation = testing::invocation_for(shell, "open_path", {{"path", "/etc/passwd"}},
                                                  "main", slot.responder());
        shell.dispatch_to_plugin("opener", invocation);
        replies.push_back(slot.wait());
        shell.quit(0);
    };
    run.add(probe.plugin("ready"));
    ASSERT_EQ(run.run(), 0);
    const auto error = [](std::string text) {
        return CommandReply::error_message(std::move(text));
    };
    // Spawning "sh" is refused by the shell scope, and as a sidecar by the missing bundle entry.
    // kill and stdin_write for pid 4242 answer null, and open_path is refused by the opener's
    // scope.
    EXPECT_THAT(replies,
                ElementsAre(error("program not allowed on the configured shell scope: sh"),
                            error("sidecar not configured under `velto.conf.json > bundle > "
                                  "externalBin`: sh"),
                            CommandReply::ok(nullptr), CommandReply::ok(nullptr),
                            error("Not allowed to open path /etc/passwd")));
}

}  // namespace
}  // namespace velto
