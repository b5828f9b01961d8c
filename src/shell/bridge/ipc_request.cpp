/*
 * Turns a raw "ipc" scheme request into a CommandRequest, or into a finished error answer.
 * handle_ipc_request first screens the method and the web view. read_ipc_request then checks the
 * content type, key, origin and the two numeric ids in a fixed order, and returns on the first
 * failure, so the page gets exactly one reason. The body is not read here: a lambda holding the
 * body and the responder becomes read_body, and it answers the page itself when the bytes cannot
 * be read or the JSON does not parse. Command replies come back through a CommandResponder that
 * encodes them with answer_ipc_request.
 */
#include "shell/bridge/ipc_request.hpp"

#include <array>
#include <utility>

#include "shell/bridge/decimal_id.hpp"
#include "shell/bridge/fill_text.hpp"
#include "shell/bridge/ipc_answer.hpp"
#include "shell/bridge/media_type.hpp"
#include "support/page_json.hpp"
#include "support/percent_coding.hpp"

namespace velto {

namespace {

// Every header or body check that fails uses this status; only a wrong method gets 405.
constexpr std::uint16_t kHandlerFailure = 500;
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

using platform::SchemeResponse;
using Failure = std::unexpected<SchemeResponse>;

// Wraps the text in a complete plain-text answer, so callers can return it straight from an
// expected-returning function.
Failure fail(std::string_view text) {
    return Failure(ipc_error_answer(kHandlerFailure, text));
}

// A required header: present, text, then of its form; each failure with its own answer.
struct RequiredHeader {
    std::string_view name;
    std::string_view missing;
    std::string_view not_text;
};

constexpr RequiredHeader kInvokeKey{"Velto-Invoke-Key", "missing Velto-Invoke-Key header",
                                    "Velto invoke key header value must be a string"};
constexpr RequiredHeader kOrigin{"Origin", "missing Origin header",
                                 "Origin header value must be a string"};
constexpr RequiredHeader kCallback{"Velto-Callback", "missing Velto-Callback header",
                                   "Velto callback header value must be a string"};
constexpr RequiredHeader kError{"Velto-Error", "missing Velto-Error header",
                                "Velto error header value must be a string"};

// A missing header and a header with bytes outside visible ASCII get different messages, both
// taken from the RequiredHeader entry.
std::expected<std::string_view, SchemeResponse> text_header(const platform::HeaderList& headers,
                                                            const RequiredHeader& header) {
    const auto value = headers.find(header.name);
    if (!value) {
        return fail(header.missing);
    }
    if (!is_visible_ascii(*value)) {
        return fail(header.not_text);
    }
    return *value;
}

// A failure from text_header passes through unchanged. Only a value that is present and textual
// but rejected by parse_decimal_id gets `not_numeric`.
std::expected<std::uint32_t, SchemeResponse> id_header(const platform::HeaderList& headers,
                                                       const RequiredHeader& header,
                                                       std::string_view not_numeric) {
    const auto text = text_header(headers, header);
    if (!text) {
        return Failure(text.error());
    }
    const auto id = parse_decimal_id(*text);
    if (!id) {
        return fail(not_numeric);
    }
    return *id;
}

// Absent, or holding bytes a header text cannot: read as raw bytes.
std::expected<std::string, SchemeResponse> content_type_of(const platform::HeaderList& headers) {
    // A missing value, or one with bytes outside visible ASCII, falls back to octet-stream instead
    // of failing. Only a visible but malformed value, such as "json" with no slash, is refused.
    const auto value = headers.find("Content-Type");
    if (!value || !is_visible_ascii(*value)) {
        return std::string(kOctetStream);
    }
    auto essence = media_type_essence(*value);
    if (!essence) {
        return fail("unknown content type");
    }
    return std::move(*essence);
}

// Only the two supported types get past this; the body itself is read later.
std::expected<void, SchemeResponse> check_body_type(const platform::HeaderList& headers,
                                                    std::string_view content_type) {
    // The comparison is against the lower-cased essence, so "Application/JSON; charset=utf-8"
    // passes as kJson.
    if (content_type == kOctetStream || content_type == kJson) {
        return {};
    }
    const auto received = headers.find("Content-Type");
    // The message quotes the header as sent, with its parameters and case, not the reduced
    // essence.
    return fail(fill_text("content type {} is not implemented", {received.value_or(content_type)}));
}

std::expected<ReadBody, SchemeResponse> body_of(const std::vector<std::uint8_t>& body,
                                                std::string_view content_type) {
    // Raw bytes pass through unchanged as the body, with no body source.
    if (content_type == kOctetStream) {
        return ReadBody{body, {}};
    }
    // An empty JSON body reads as an empty object, not as a parse error.
    if (body.empty()) {
        return ReadBody{nlohmann::json::object(), {}};
    }
    // The text is held in a shared_ptr and handed on as the body source alongside the parsed
    // value.
    auto text = std::make_shared<const std::string>(body.begin(), body.end());
    auto json = read_page_json(*text);
    if (!json) {
        return fail(json.error());
    }
    return ReadBody{std::move(*json), BodySource{std::move(text), {}}};
}

}  // namespace

std::string command_name_from_uri(std::string_view uri) {
    std::string_view rest = uri;
    if (const std::size_t scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        rest.remove_prefix(scheme_end + 3);
        const std::size_t path_start = rest.find('/');
        rest = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with('/')) {
        rest.remove_prefix(1);
    }
    return percent_decode_lossy(rest);
}

std::expected<CommandRequest, SchemeResponse> read_ipc_request(
    const platform::SchemeRequest& request) {
    const platform::HeaderList& headers = request.headers;
    // The content type is parsed first, so a malformed Content-Type is reported before any missing
    // header, even though the check against the supported types comes last.
    const auto content_type = content_type_of(headers);
    if (!content_type) {
        return Failure(content_type.error());
    }
    const auto key = text_header(headers, kInvokeKey);
    if (!key) {
        return Failure(key.error());
    }
    const auto origin_text = text_header(headers, kOrigin);
    if (!origin_text) {
        return Failure(origin_text.error());
    }
    // Header text that does not parse as a web address gets its own message, separate from the
    // missing and non-text cases.
    auto origin = parse_web_address(*origin_text);
    if (!origin) {
        return fail("Origin header is not a valid URL");
    }
    const auto callback =
        id_header(headers, kCallback, "Velto callback header value must be a numeric string");
    if (!callback) {
        return Failure(callback.error());
    }
    const auto error =
        id_header(headers, kError, "Velto error header value must be a numeric string");
    if (!error) {
        return Failure(error.error());
    }
    // The type is compared with the two supported ones only after every required header checks
    // out. A well-formed but unsupported type is therefore the last thing reported.
    if (auto checked = check_body_type(headers, *content_type); !checked) {
        return Failure(std::move(checked.error()));
    }
    // The body starts as JSON null with no reader. handle_ipc_request attaches the reader, so a
    // caller that uses read_ipc_request alone gets no body.
    return CommandRequest{
        .cmd = command_name_from_uri(request.uri),
        .callback = *callback,
        .error = *error,
        .url = std::move(*origin),
        .body = nlohmann::json(nullptr),
        .headers = headers,
        .invoke_key = std::string(*key),
        .read_body = nullptr,
        .body_source = {},
    };
}

void handle_ipc_request(const platform::SchemeRequest& request, bool webview_known,
                        const CommandReceiver& receive,
                        const platform::SchemeResponder& responder) {
    // A pre-flight needs no web view or headers, so it is answered before any other check.
    if (request.method == "OPTIONS") {
        responder.respond(ipc_preflight_answer());
        return;
    }
    if (request.method != "POST") {
        responder.respond(ipc_error_answer(405, "only POST and OPTIONS are allowed"));
        return;
    }
    // This check comes after the method checks, so a wrong method on an unknown web view still
    // gets 405.
    if (!webview_known) {
        responder.respond(ipc_error_answer(kHandlerFailure, "failed to acquire webview reference"));
        return;
    }
    auto command = read_ipc_request(request);
    if (!command) {
        responder.respond(std::move(command.error()));
        return;
    }
    // The content type is computed again from the same headers that read_ipc_request already
    // accepted, so the dereference below does not meet an error. The captured responder lets the
    // reader answer a read or parse failure itself and return nullopt. receive_command then stops
    // without a further reply.
    command->read_body = [body = request.body, content_type = content_type_of(request.headers),
                          responder]() -> std::optional<ReadBody> {
        const auto& bytes = body.read();
        if (!bytes) {
            responder.respond(ipc_error_answer(kHandlerFailure, bytes.error()));
            return std::nullopt;
        }
        auto read = body_of(*bytes, *content_type);
        if (!read) {
            responder.respond(std::move(read.error()));
            return std::nullopt;
        }
        return std::move(*read);
    };
    // Each reply from the command side is encoded into one scheme answer and sent on this
    // request's responder.
    receive(std::move(*command), CommandResponder([responder](CommandReply reply) {
                responder.respond(answer_ipc_request(reply));
            }));
}

}  // namespace velto
