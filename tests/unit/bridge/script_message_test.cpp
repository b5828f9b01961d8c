/*
 * Tests handle_script_message, which parses text posted by a page frame into a CommandRequest and
 * passes it to a handler along with a CommandResponder. The request carries cmd, the callback and
 * error ids, the payload as a JSON body, the invoke key, the headers from options, and the frame
 * URL. Text that does not parse into a valid request never reaches the handler; instead a single
 * console.error script is emitted. A reply through the responder becomes a runCallback script
 * aimed at the callback id or the error id.
 */
#include "shell/bridge/script_message.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velto {
namespace {

// The frame URL every message is posted from; received requests must carry it back as their url.
constexpr std::string_view kFrame = "https://app.quillmere.com/inbox";

// Collects what one message produced: every emitted script, plus the request if the handler was
// called.
struct Outcome {
    std::vector<std::string> scripts;
    std::optional<CommandRequest> received;
};

// Answers every received request with `reply`.
Outcome post(std::string_view text, std::optional<CommandReply> reply = std::nullopt) {
    // The outcome is held by shared pointer so that the request handler and the script sink write
    // to the same object, whether handle_script_message keeps or copies either lambda.
    auto outcome = std::make_shared<Outcome>();
    handle_script_message(
        text, kFrame,
        [&](CommandRequest request, CommandResponder responder) {
            outcome->received = std::move(request);
            // With no reply given, a valid message emits no script, so scripts holds only error or
            // reply output.
            if (reply) {
                responder.reply(*reply);
            }
        },
        [outcome](std::string script) { outcome->scripts.push_back(std::move(script)); });
    // The result is returned by copy once handling is done.
    return *outcome;
}

// Options may be absent, null, empty, or have null headers, and extra option keys or an unknown
// top-level key are ignored. In all these forms the request arrives with no headers.
TEST(ScriptMessage, AcceptsEveryFormOfOptions) {
    const std::string base =
        R"("cmd":"plugin:opener|open_url","callback":1,"error":2,"payload":{"url":"x"},)"
        R"("__VELTO_INVOKE_KEY__":"k")";
    for (const std::string options :
         {"", R"(,"options":null)", R"(,"options":{})", R"(,"options":{"headers":null})",
          R"(,"options":{"customProtocolIpcBlocked":true,"headers":{}})"}) {
        const Outcome outcome = post("{" + base + options + R"(,"unknown":[1]})");
        // On failure, the first emitted script holds the error text, which helps explain why this
        // case was refused.
        ASSERT_TRUE(outcome.received) << options << " " << outcome.scripts.at(0);
        EXPECT_TRUE(outcome.received->headers.empty());
        EXPECT_EQ(outcome.received->cmd, "plugin:opener|open_url");
        EXPECT_EQ(outcome.received->callback, 1u);
        EXPECT_EQ(outcome.received->error, 2u);
        EXPECT_EQ(std::get<nlohmann::json>(outcome.received->body), nlohmann::json({{"url", "x"}}));
        EXPECT_EQ(outcome.received->invoke_key, "k");
        EXPECT_EQ(outcome.received->url.serialize(), kFrame);
    }
}

TEST(ScriptMessage, CarriesTheOptionsHeaders) {
    const Outcome outcome =
        post(R"({"cmd":"c","callback":1,"error":2,"payload":null,"__VELTO_INVOKE_KEY__":"k",)"
             R"("options":{"headers":{"Velto-Channel-Id":"7","X":"y"}}})");
    ASSERT_TRUE(outcome.received);
    // Header lookup ignores letter case, so the sent Velto-Channel-Id is found as
    // velto-channel-id.
    EXPECT_EQ(outcome.received->headers.find("velto-channel-id"), "7");
    EXPECT_EQ(outcome.received->headers.find("X"), "y");
    // A null payload becomes a null JSON body, not a missing one.
    EXPECT_TRUE(std::get<nlohmann::json>(outcome.received->body).is_null());
}

// Each case breaks one rule. The cases are: text that is not JSON, JSON that is not an object, a
// number beyond double range (at top level or inside the payload), a missing cmd, payload or
// invoke key, a callback that is negative or fractional, an error id above 4294967295, non-object
// options, and a header value that is not a string.
TEST(ScriptMessage, TextThatIsNoMessageGoesToTheConsole) {
    for (
        const std::string text :
        {"not json", "[1]", "1e400",
         R"({"cmd":"c","callback":1,"error":2,"payload":[1e400],"__VELTO_INVOKE_KEY__":"k"})",
         R"({"callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
         R"({"cmd":"c","callback":-1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
         R"({"cmd":"c","callback":1,"error":4294967296,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
         R"({"cmd":"c","callback":1.5,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
         R"({"cmd":"c","callback":1,"error":2,"__VELTO_INVOKE_KEY__":"k"})",
         R"({"cmd":"c","callback":1,"error":2,"payload":{}})",
         R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k","options":1})",
         R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k",)"
         R"("options":{"headers":{"a":1}}})"}) {
        const Outcome outcome = post(text);
        EXPECT_FALSE(outcome.received) << text;
        // Each refusal emits exactly one script, a console.error call with a quoted message.
        ASSERT_EQ(outcome.scripts.size(), 1u) << text;
        EXPECT_TRUE(outcome.scripts[0].starts_with("console.error(\"")) << outcome.scripts[0];
        EXPECT_TRUE(outcome.scripts[0].ends_with("\")")) << outcome.scripts[0];
    }
}

// A successful reply calls the callback id 11, and an error reply calls the error id 22.
TEST(ScriptMessage, TheAnswerIsAScriptCallingTheOutcomesId) {
    const std::string message =
        R"({"cmd":"c","callback":11,"error":22,"payload":{},"__VELTO_INVOKE_KEY__":"k"})";
    EXPECT_EQ(post(message, CommandReply::ok({1, 2})).scripts,
              std::vector<std::string>{"window.__VELTO_INTERNALS__.runCallback(11, [1,2])"});
    EXPECT_EQ(post(message, CommandReply::error_message("no")).scripts,
              std::vector<std::string>{R"(window.__VELTO_INTERNALS__.runCallback(22, "no"))"});
}

}  // namespace
}  // namespace velto
