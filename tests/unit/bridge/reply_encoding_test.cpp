/*
 * Tests the two ways a CommandReply reaches the page. answer_ipc_request builds a status-200
 * scheme response that carries the outcome in a Velto-Response header, sets the content type from
 * the body form, and adds CORS headers. answer_by_script and format_callback_call build a
 * runCallback script that targets either the callback id or the error id. format_callback_call
 * passes large JSON objects and arrays through JSON.parse of a single-quoted literal instead of
 * inlining them.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/ipc_answer.hpp"

namespace velto {
namespace {

// Copies the body bytes into a string, byte for byte, so bodies can be compared as text.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(AnswerIpcRequest, EncodesEachReplyForm) {
    struct Case {
        CommandReply reply;
        std::string response;
        std::string content_type;
        std::string body;
    };
    // The byte body includes a zero byte, so its expected text is built with an explicit length of
    // 3 instead of stopping at the NUL. error_message is encoded as a JSON string, while error
    // carries an arbitrary JSON value.
    const Case cases[] = {
        {CommandReply::ok({{"a", 1}}), "ok", "application/json", R"({"a":1})"},
        {CommandReply::ok_bytes({0, 255, 'x'}), "ok", "application/octet-stream",
         std::string("\x00\xff"
                     "x",
                     3)},
        {CommandReply::error_message("boom"), "error", "application/json", R"("boom")"},
        {CommandReply::error({{"code", 3}}), "error", "application/json", R"({"code":3})"},
    };
    for (const Case& c : cases) {
        const auto response = answer_ipc_request(c.reply);
        // Every form here gets status 200; only Velto-Response distinguishes success from error.
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.headers.find("Velto-Response"), c.response);
        EXPECT_EQ(response.headers.find("Content-Type"), c.content_type);
        EXPECT_EQ(text_of(response.body), c.body);
        EXPECT_EQ(response.headers.find("Access-Control-Allow-Origin"), "*");
        // The Velto-Response header is listed in Expose-Headers so page script can read it across
        // origins.
        EXPECT_EQ(response.headers.find("Access-Control-Expose-Headers"), "Velto-Response");
    }
}

// The existing header differs only in letter case, yet it is replaced, not kept. The size of 2
// counts just the allow-origin and expose-headers entries.
TEST(AddCorsHeaders, ReplacesSameNamedHeaders) {
    platform::SchemeResponse response;
    response.headers.append("access-control-allow-origin", "https://elsewhere");
    add_cors_headers(response);
    EXPECT_EQ(response.headers.size(), 2u);
    EXPECT_EQ(response.headers.find("Access-Control-Allow-Origin"), "*");
}

// The second argument is the success callback id and the third the error id. A successful reply
// calls id 1; a byte reply becomes a JSON array of numbers, and an empty one becomes [].
TEST(AnswerByScript, CallsTheIdOfTheOutcomeWithTheJson) {
    EXPECT_EQ(answer_by_script(CommandReply::ok(nullptr), 1, 2),
              "window.__VELTO_INTERNALS__.runCallback(1, null)");
    EXPECT_EQ(answer_by_script(CommandReply::ok_bytes({1, 2, 255}), 1, 2),
              "window.__VELTO_INTERNALS__.runCallback(1, [1,2,255])");
    EXPECT_EQ(answer_by_script(CommandReply::ok_bytes({}), 1, 2),
              "window.__VELTO_INTERNALS__.runCallback(1, [])");
    // An error reply calls the error id, and an id of 4294967295 is written out in full.
    EXPECT_EQ(answer_by_script(CommandReply::error_message("Command x not found"), 1, 4294967295u),
              R"(window.__VELTO_INTERNALS__.runCallback(4294967295, "Command x not found"))");
}

// An object whose JSON text is exactly `size` bytes: {"k":"xxx..."}.
std::string object_of_size(std::size_t size) {
    // The wrapper `{"k":"` plus `"}` adds 8 bytes, so size must be at least 8.
    return R"({"k":")" + std::string(size - 8, 'x') + R"("})";
}

// The threshold is inclusive: an object exactly kJsonParseThreshold bytes long is inlined, and one
// byte more switches to JSON.parse.
TEST(FormatCallbackCall, LargeObjectsAndArraysGoThroughJsonParse) {
    const std::string at_limit = object_of_size(kJsonParseThreshold);
    EXPECT_EQ(format_callback_call(5, at_limit),
              "window.__VELTO_INTERNALS__.runCallback(5, " + at_limit + ")");

    const std::string above = object_of_size(kJsonParseThreshold + 1);
    EXPECT_EQ(format_callback_call(5, above),
              "window.__VELTO_INTERNALS__.runCallback(5, JSON.parse('" + above + "'))");

    // The array is kJsonParseThreshold + 2 bytes, counting the brackets, so it goes over the
    // threshold.
    const std::string array = "[" + std::string(kJsonParseThreshold, '1') + "]";
    EXPECT_TRUE(format_callback_call(5, array).find("JSON.parse('[") != std::string::npos);

    // A long string or number stays a script literal.
    const std::string string = "\"" + std::string(kJsonParseThreshold * 2, 'x') + "\"";
    // Only objects and arrays switch to JSON.parse; a string twice the threshold is still inlined
    // as is.
    EXPECT_EQ(format_callback_call(5, string),
              "window.__VELTO_INTERNALS__.runCallback(5, " + string + ")");
}

// The trailing spaces push the text over the threshold so the quoted form is used.
TEST(FormatCallbackCall, EscapesWhatWouldEndTheQuotedLiteral) {
    const std::string json =
        R"({"a":"it's","b":"back\\slash"})" + std::string(kJsonParseThreshold, ' ') + "\n";
    const std::string script = format_callback_call(1, json);
    const std::string expected_start =
        R"(window.__VELTO_INTERNALS__.runCallback(1, JSON.parse('{"a":"it\'s","b":"back\\\\slash"})";
    EXPECT_EQ(script.substr(0, expected_start.size()), expected_start);
    // The trailing newline is written as the two characters \n, so it cannot break the literal.
    EXPECT_TRUE(script.ends_with("\\n'))"));
}

}  // namespace
}  // namespace velto
