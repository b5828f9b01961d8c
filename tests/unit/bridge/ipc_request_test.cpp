/*
 * Exercises handle_ipc_request, which turns a scheme request into a CommandRequest or answers it
 * directly. The tests fix the order of its checks and their exact refusal texts, the CORS headers
 * on its answers, how the body is read by content type, and that the body is read only on demand.
 * handle stands in for receive_command and captures whatever the page would see. valid_post is a
 * request that passes every check, and each case breaks one part of it. The last test covers
 * command_name_from_uri.
 */
#include "shell/bridge/ipc_request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velto {
namespace {

using platform::HeaderList;
using platform::SchemeRequest;
using platform::SchemeResponder;
using platform::SchemeResponse;

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The path is the percent-encoded command name, and Velto-Callback and Velto-Error carry the
// numbers 12 and 34 that the command request must echo.
SchemeRequest valid_post() {
    return SchemeRequest{
        .method = "POST",
        .uri = "ipc://localhost/plugin%3Anotification%7Cnotify",
        .headers = {{"Content-Type", "application/json"},
                    {"Velto-Invoke-Key", "key"},
                    {"Origin", "https://app.quillmere.com"},
                    {"Velto-Callback", "12"},
                    {"Velto-Error", "34"}},
        .body = bytes_of(R"({"title":"hi"})"),
    };
}

// Runs the handler and keeps what the page would see: the scheme answer, or the request that
// reached receive_command.
struct Outcome {
    // answer is set only if the handler answered the scheme request itself; received and responder
    // are set only if the request reached the command.
    std::optional<SchemeResponse> answer;
    std::optional<CommandRequest> received;
    CommandResponder responder;
};

Outcome handle(const SchemeRequest& request, bool webview_known = true) {
    // Held by a shared pointer so that the scheme responder's sink, which the kept responder can
    // call after handle_ipc_request returns, still has somewhere to write.
    auto outcome = std::make_shared<Outcome>();
    handle_ipc_request(
        request, webview_known,
        [&](CommandRequest command, CommandResponder responder) {
            // As receive_command does once the key and access checks have passed.
            if (command.read_body) {
                auto read = command.read_body();
                // A failed read returns without recording the command; the failure's 500 still
                // reaches answer through the scheme responder, as
                // BodyThatFailsToReadAnswersTheReason shows.
                if (!read) {
                    return;
                }
                command.body = std::move(read->body);
            }
            outcome->received = std::move(command);
            outcome->responder = std::move(responder);
        },
        SchemeResponder(
            [outcome](SchemeResponse response) { outcome->answer = std::move(response); }));
    // The kept responder and body reader hold `outcome` through the scheme responder's sink:
    // hand out a copy and break the cycle.
    Outcome result = *outcome;
    outcome->responder = {};
    outcome->received.reset();
    // result keeps the responder and, through it, outcome; but outcome now holds nothing back, so
    // both are freed when result goes.
    return result;
}

// Every refusal and the preflight must allow any origin and expose Velto-Response to the page.
void expect_cors(const SchemeResponse& response) {
    EXPECT_EQ(response.headers.find("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.headers.find("Access-Control-Expose-Headers"), "Velto-Response");
}

struct RefusalCase {
    std::string name;
    std::function<void(SchemeRequest&)> change;
    std::uint16_t status;
    std::string body;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class IpcRequestRefusal : public testing::TestWithParam<RefusalCase> {};

// A refusal answers text/plain with no Velto-Response header, and the command callback is never
// called.
TEST_P(IpcRequestRefusal, AnswersWithStatusAndTextAndNeverReachesTheCommand) {
    SchemeRequest request = valid_post();
    GetParam().change(request);
    const Outcome outcome = handle(request);
    EXPECT_FALSE(outcome.received);
    ASSERT_TRUE(outcome.answer);
    EXPECT_EQ(outcome.answer->status, GetParam().status);
    EXPECT_EQ(text_of(outcome.answer->body), GetParam().body);
    EXPECT_EQ(outcome.answer->headers.find("Content-Type"), "text/plain");
    EXPECT_FALSE(outcome.answer->headers.find("Velto-Response"));
    expect_cors(*outcome.answer);
}

auto set_header(std::string name, std::string value) {
    // Captured by value, since the lambda is kept in the test case long after these arguments are
    // gone.
    return [=](SchemeRequest& r) { r.headers.set(name, value); };
}
auto drop_header(std::string name) {
    return [=](SchemeRequest& r) { r.headers.remove(name); };
}

// Each case breaks one part of an otherwise valid request, so it also shows that every check
// before it passed. The numeric checks refuse a sign, a leading space, and 4294967296, one past
// the 32-bit range; header values with a control byte or a byte above 0x7f are refused as not
// strings. A well-formed media type other than the two handled fails last, as not implemented.
INSTANTIATE_TEST_SUITE_P(
    ChecksInOrder, IpcRequestRefusal,
    testing::Values(
        RefusalCase{"Get", [](SchemeRequest& r) { r.method = "GET"; }, 405,
                    "only POST and OPTIONS are allowed"},
        RefusalCase{"ContentTypeNotAMediaType", set_header("Content-Type", "json"), 500,
                    "unknown content type"},
        // The content type is checked before any required header.
        RefusalCase{"ContentTypeBeforeKey",
                    [](SchemeRequest& r) {
                        r.headers.set("Content-Type", "/");
                        r.headers.remove("Velto-Invoke-Key");
                    },
                    500, "unknown content type"},
        RefusalCase{"KeyMissing", drop_header("Velto-Invoke-Key"), 500,
                    "missing Velto-Invoke-Key header"},
        RefusalCase{"KeyNotText", set_header("Velto-Invoke-Key", "k\x01y"), 500,
                    "Velto invoke key header value must be a string"},
        RefusalCase{"OriginMissing", drop_header("Origin"), 500, "missing Origin header"},
        RefusalCase{"OriginNotText", set_header("Origin", "https://\xc3\xa9.com"), 500,
                    "Origin header value must be a string"},
        RefusalCase{"OriginNotAUrl", set_header("Origin", "null"), 500,
                    "Origin header is not a valid URL"},
        RefusalCase{"CallbackMissing", drop_header("Velto-Callback"), 500,
                    "missing Velto-Callback header"},
        RefusalCase{"CallbackNotText", set_header("Velto-Callback", "1\x7f"), 500,
                    "Velto callback header value must be a string"},
        RefusalCase{"CallbackNegative", set_header("Velto-Callback", "-1"), 500,
                    "Velto callback header value must be a numeric string"},
        RefusalCase{"CallbackTooLarge", set_header("Velto-Callback", "4294967296"), 500,
                    "Velto callback header value must be a numeric string"},
        RefusalCase{"CallbackWithSpace", set_header("Velto-Callback", " 1"), 500,
                    "Velto callback header value must be a numeric string"},
        RefusalCase{"ErrorMissing", drop_header("Velto-Error"), 500, "missing Velto-Error header"},
        RefusalCase{"ErrorNotText", set_header("Velto-Error", "\xff"), 500,
                    "Velto error header value must be a string"},
        RefusalCase{"ErrorNotNumeric", set_header("Velto-Error", "7a"), 500,
                    "Velto error header value must be a numeric string"},
        RefusalCase{"OtherContentType", set_header("Content-Type", "text/plain; charset=utf-8"),
                    500, "content type text/plain; charset=utf-8 is not implemented"}));

TEST(IpcRequest, UnknownWebviewIsRefusedBeforeTheHeadersAreRead) {
    SchemeRequest request = valid_post();
    request.headers = {};
    // With the headers emptied, any header check that ran first would answer with a different
    // text.
    const Outcome outcome = handle(request, false);
    ASSERT_TRUE(outcome.answer);
    EXPECT_EQ(outcome.answer->status, 500);
    EXPECT_EQ(text_of(outcome.answer->body), "failed to acquire webview reference");
}

// Every refusal of the JSON reader, a number out of its range included, is the page's 500.
TEST(IpcRequest, JsonThatDoesNotReadAnswersTheReadersText) {
    // The cases are a cut-off object, an overflowing number both alone and nested in an array, and
    // a string holding a byte that is not UTF-8. Only the reader's key phrase is matched, not the
    // whole body.
    for (const auto& [body, text] :
         std::vector<std::pair<std::string, std::string>>{{"{\"title\":", "parse error"},
                                                          {"1e400", "number overflow"},
                                                          {"{\"n\":[-1e400]}", "number overflow"},
                                                          {"\"\xff\"", "parse error"}}) {
        SchemeRequest request = valid_post();
        request.body = bytes_of(body);
        const Outcome outcome = handle(request);
        ASSERT_TRUE(outcome.answer) << body;
        EXPECT_EQ(outcome.answer->status, 500);
        EXPECT_NE(text_of(outcome.answer->body).find(text), std::string::npos)
            << text_of(outcome.answer->body);
    }
}

// A body the engine could not read whole is the page's 500 with the reason, whatever its
// type: the command never sees a part of it.
TEST(IpcRequest, BodyThatFailsToReadAnswersTheReason) {
    for (const auto* type : {"application/json", "application/octet-stream"}) {
        SchemeRequest request = valid_post();
        request.headers.set("Content-Type", type);
        // The body reader fails instead of yielding bytes, and the same refusal comes for a JSON
        // body and a raw one.
        request.body = platform::SchemeBody(
            [] { return platform::SchemeBody::Read(std::unexpected("the stream broke")); });
        const Outcome outcome = handle(request);
        ASSERT_TRUE(outcome.answer) << type;
        EXPECT_EQ(outcome.answer->status, 500);
        EXPECT_EQ(text_of(outcome.answer->body), "the stream broke");
        EXPECT_FALSE(outcome.received) << type;
    }
}

// The body is read only when the request is taken on, never for a refused one.
TEST(IpcRequest, TheBodyIsReadOnlyWhenTheRequestIsTakenOn) {
    // Counts calls to the body reader; it is shared so the lambda copied into the request still
    // counts into the same int.
    auto reads = std::make_shared<int>(0);
    SchemeRequest request = valid_post();
    request.body = platform::SchemeBody([reads] {
        ++*reads;
        return bytes_of("{}");
    });
    request.headers.remove("Velto-Error");
    // Refused for the missing Velto-Error header, and the reader never ran.
    EXPECT_TRUE(handle(request).answer);
    EXPECT_EQ(*reads, 0);
    request.headers.append("Velto-Error", "1");
    std::optional<CommandRequest> held;
    // Called directly so the command is held without reading its body, unlike handle, which reads
    // it at once.
    handle_ipc_request(
        request, true, [&](CommandRequest command, CommandResponder) { held = std::move(command); },
        SchemeResponder([](SchemeResponse) {}));
    ASSERT_TRUE(held && held->read_body);
    EXPECT_EQ(*reads, 0);
    EXPECT_TRUE(held->read_body());
    EXPECT_EQ(*reads, 1);
}

TEST(IpcRequest, PreflightAllowsEveryHeaderWithAnEmptyBody) {
    SchemeRequest request = valid_post();
    request.method = "OPTIONS";
    request.headers = {};
    // OPTIONS is answered even with no headers and an unknown webview, either of which would
    // refuse a POST.
    const Outcome outcome = handle(request, false);
    ASSERT_TRUE(outcome.answer);
    EXPECT_EQ(outcome.answer->status, 200);
    EXPECT_EQ(outcome.answer->headers.find("Access-Control-Allow-Headers"), "*");
    EXPECT_TRUE(outcome.answer->body.empty());
    expect_cors(*outcome.answer);
}

TEST(IpcRequest, BuildsTheCommandRequestWithEveryHeader) {
    SchemeRequest request = valid_post();
    request.headers.append("X-Extra", "1");
    // "+7" is read as 7, though "-1" and " 1" are refused. The extra header is passed on, so the
    // command's headers equal the request's.
    request.headers.set("Velto-Callback", "+7");
    const Outcome outcome = handle(request);
    EXPECT_FALSE(outcome.answer);
    ASSERT_TRUE(outcome.received);
    const CommandRequest& command = *outcome.received;
    EXPECT_EQ(command.cmd, "plugin:notification|notify");
    EXPECT_EQ(command.callback, 7u);
    EXPECT_EQ(command.error, 34u);
    EXPECT_EQ(command.url.origin(), "https://app.quillmere.com");
    EXPECT_EQ(command.invoke_key, "key");
    EXPECT_EQ(std::get<nlohmann::json>(command.body), nlohmann::json({{"title", "hi"}}));
    EXPECT_EQ(command.headers, request.headers);
}

TEST(IpcRequest, ReplyOfTheCommandIsTheSchemeAnswer) {
    auto answer = std::make_shared<std::optional<SchemeResponse>>();
    SchemeRequest request = valid_post();
    handle_ipc_request(
        request, true,
        [](CommandRequest, CommandResponder responder) {
            // The command's error reply becomes a 200 answer marked "error" in Velto-Response,
            // with the message as a JSON string body.
            responder.reply(CommandReply::error_message("Command notify not found"));
        },
        SchemeResponder([answer](SchemeResponse response) { *answer = std::move(response); }));
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->status, 200);
    EXPECT_EQ((*answer)->headers.find("Velto-Response"), "error");
    EXPECT_EQ(text_of((*answer)->body), R"("Command notify not found")");
}

struct BodyCase {
    std::string name;
    // nullopt means the request carries no Content-Type header at all.
    std::optional<std::string> content_type;
    std::string body;
    CommandBody expected;
};

void PrintTo(const BodyCase& c, std::ostream* out) {
    *out << c.name;
}

class IpcRequestBody : public testing::TestWithParam<BodyCase> {};

TEST_P(IpcRequestBody, IsReadByContentType) {
    SchemeRequest request = valid_post();
    // Removed and then appended, so only the case's value, if any, is present.
    request.headers.remove("Content-Type");
    if (GetParam().content_type) {
        request.headers.append("Content-Type", *GetParam().content_type);
    }
    request.body = bytes_of(GetParam().body);
    const Outcome outcome = handle(request);
    ASSERT_TRUE(outcome.received) << text_of(outcome.answer->body);
    EXPECT_EQ(outcome.received->body, GetParam().expected);
}

// An empty JSON body reads as an empty object, and the media type matches regardless of case and
// with parameters. A missing or non-ASCII content type gives raw bytes, whereas "json" alone is
// refused as unknown.
INSTANTIATE_TEST_SUITE_P(
    ContentTypes, IpcRequestBody,
    testing::Values(
        BodyCase{"EmptyJsonIsAnEmptyObject", "application/json", "", nlohmann::json::object()},
        BodyCase{"JsonWithParameters", "Application/JSON; charset=utf-8", "[1,2]",
                 nlohmann::json::array({1, 2})},
        BodyCase{"OctetStreamKeepsBytes", "application/octet-stream", "\x01\x02{",
                 std::vector<std::uint8_t>{1, 2, '{'}},
        BodyCase{"NoContentTypeIsRaw", std::nullopt, "{}", std::vector<std::uint8_t>{'{', '}'}},
        BodyCase{"NonAsciiContentTypeIsRaw", "application/json\xc3\xa9", "{}",
                 std::vector<std::uint8_t>{'{', '}'}}));

TEST(CommandNameFromUri, DecodesThePathExactly) {
    EXPECT_EQ(command_name_from_uri("ipc://localhost/plugin%3Anotification%7Cnotify"),
              "plugin:notification|notify");
    EXPECT_EQ(command_name_from_uri("ipc://localhost/plugin%3A__VELTO_CHANNEL__%7Cfetch"),
              "plugin:__VELTO_CHANNEL__|fetch");
    // Percent escapes decode to bytes, so an encoded two-byte UTF-8 sequence comes through
    // unchanged; a lone invalid byte becomes the three-byte UTF-8 replacement character, so
    // "a%FFb" gives five bytes.
    EXPECT_EQ(command_name_from_uri("ipc://localhost/caf%C3%A9"), "caf\xc3\xa9");
    // Bytes that are not UTF-8 become the replacement character.
    EXPECT_EQ(command_name_from_uri("ipc://localhost/a%FFb"),
              "a\xef\xbf\xbd"
              "b");
    // An empty path gives an empty name rather than a refusal.
    EXPECT_EQ(command_name_from_uri("ipc://localhost/"), "");
}

}  // namespace
}  // namespace velto
