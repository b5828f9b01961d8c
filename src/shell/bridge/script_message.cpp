/*
 * Turns the text a page posts to the script message handler into a CommandRequest and hands it on.
 * handle_script_message first parses the top document's address. parse_fallback_message then reads
 * the JSON and checks its fields in a fixed order, returning the first failure as a reason. Any
 * failure reaches the page as a console.error script. On success the request goes to the receiver
 * with a responder that renders each reply through answer_by_script and runs it.
 */
#include "shell/bridge/script_message.hpp"

#include <limits>
#include <utility>

#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/fill_text.hpp"
#include "support/json_text.hpp"
#include "support/page_json.hpp"

namespace velto {

namespace {

using json = nlohmann::json;
using Failure = std::unexpected<std::string>;

// Returns a pointer into the object, or null when the name is absent; a member that is present but
// holds JSON null still yields a non-null pointer.
const json* member(const json& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::expected<std::string, std::string> required_text(const json& message, std::string_view name) {
    const json* value = member(message, name);
    if (value == nullptr) {
        return Failure(fill_text("missing field `{}`", {name}));
    }
    if (!value->is_string()) {
        return Failure(fill_text("field `{}` must be a string", {name}));
    }
    return value->get<std::string>();
}

std::expected<std::uint32_t, std::string> required_id(const json& message, std::string_view name) {
    const json* value = member(message, name);
    if (value == nullptr) {
        return Failure(fill_text("missing field `{}`", {name}));
    }
    // is_number_unsigned turns away negative and floating values, and the upper bound makes the
    // narrowing below lossless: 4294967295 passes, 4294967296 fails.
    if (!value->is_number_unsigned() ||
        value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return Failure(fill_text("field `{}` must be an unsigned 32-bit number", {name}));
    }
    return value->get<std::uint32_t>();
}

// "options": absent or null, or an object whose "headers" are absent or null, mean no headers.
std::expected<platform::HeaderList, std::string> option_headers(const json& message) {
    const json* options = member(message, "options");
    if (options == nullptr || options->is_null()) {
        return platform::HeaderList{};
    }
    if (!options->is_object()) {
        return Failure("field `options` must be an object");
    }
    const json* headers = member(*options, "headers");
    if (headers == nullptr || headers->is_null()) {
        return platform::HeaderList{};
    }
    if (!headers->is_object()) {
        return Failure("field `options.headers` must be an object");
    }
    platform::HeaderList fields;
    for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) {
            return Failure(fill_text("header `{}` must have a string value", {name}));
        }
        fields.append(name, value.get<std::string>());
    }
    return fields;
}

}  // namespace

std::expected<CommandRequest, std::string> parse_fallback_message(std::string_view text,
                                                                  const Url& top_document_url) {
    // The text is copied into shared ownership because the request's body_source keeps it, paired
    // with the "/payload" pointer, after this function returns.
    auto source = std::make_shared<const std::string>(text);
    auto read = read_page_json(*source);
    if (!read) {
        return Failure(std::move(read.error()));
    }
    json& message = *read;
    if (!message.is_object()) {
        return Failure("the ipc message must be a JSON object");
    }
    // Fields are checked in this order, so a message lacking both `cmd` and `callback` reports
    // only `cmd`.
    auto cmd = required_text(message, "cmd");
    if (!cmd) {
        return Failure(std::move(cmd.error()));
    }
    const auto callback = required_id(message, "callback");
    if (!callback) {
        return Failure(callback.error());
    }
    const auto error = required_id(message, "error");
    if (!error) {
        return Failure(error.error());
    }
    // Only presence is required here; the payload may be any JSON value, including null.
    if (!message.contains("payload")) {
        return Failure("missing field `payload`");
    }
    auto headers = option_headers(message);
    if (!headers) {
        return Failure(std::move(headers.error()));
    }
    auto key = required_text(message, "__VELTO_INVOKE_KEY__");
    if (!key) {
        return Failure(std::move(key.error()));
    }
    // message is a local, so its payload can be moved out rather than copied; read_body stays
    // null.
    return CommandRequest{
        .cmd = std::move(*cmd),
        .callback = *callback,
        .error = *error,
        .url = top_document_url,
        .body = std::move(message["payload"]),
        .headers = std::move(*headers),
        .invoke_key = std::move(*key),
        .read_body = nullptr,
        .body_source = BodySource{std::move(source), "/payload"},
    };
}

std::string console_error_script(std::string_view reason) {
    return "console.error(" + to_json_text(json(std::string(reason))) + ")";
}

void handle_script_message(std::string_view text, std::string_view top_document_address,
                           const CommandReceiver& receive, ScriptEvaluator evaluate,
                           ScriptEvaluator answer) {
    // This failure and a parse failure both go to the page's console through `evaluate`, and the
    // receiver is not called.
    const auto top_document_url = parse_web_address(top_document_address);
    if (!top_document_url) {
        evaluate(console_error_script("the ipc message came from an address that does not parse: " +
                                      top_document_url.error().message));
        return;
    }
    auto request = parse_fallback_message(text, *top_document_url);
    if (!request) {
        evaluate(console_error_script(request.error()));
        return;
    }
    // The ids are copied out before the request is moved into receive, because the responder's
    // closure needs them afterwards.
    const std::uint32_t callback = request->callback;
    const std::uint32_t error = request->error;
    // The closure takes `answer` when it is set and `evaluate` otherwise, so exactly one of them
    // carries every reply script.
    receive(std::move(*request),
            CommandResponder(
                [answer = answer ? std::move(answer) : std::move(evaluate), callback,
                 error](CommandReply reply) { answer(answer_by_script(reply, callback, error)); }));
}

}  // namespace velto
