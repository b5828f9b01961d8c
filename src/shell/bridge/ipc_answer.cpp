/*
 * Builds each response the "ipc" scheme sends back: a command reply, a plain-text error, or a
 * pre-flight answer. answer_ipc_request sets the outcome header, lets ReplyEncoder choose the
 * content type and body from whichever alternative the reply holds, and ends with
 * add_cors_headers. All three builders call add_cors_headers as their last step.
 */
#include "shell/bridge/ipc_answer.hpp"

#include "support/json_text.hpp"

namespace velto {

namespace {

using platform::SchemeResponse;

std::vector<std::uint8_t> to_bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A visitor over the reply body. Each overload sets both the content type and the body, so the
// response is complete whichever alternative std::visit picks.
struct ReplyEncoder {
    SchemeResponse& response;

    void operator()(const CommandReply::JsonSuccess& success) const {
        response.headers.set("Content-Type", "application/json");
        response.body = to_bytes(success.json);
    }
    void operator()(const CommandReply::BytesSuccess& success) const {
        response.headers.set("Content-Type", "application/octet-stream");
        response.body = success.bytes;
    }
    // A failure still goes out with status 200. The page tells it apart only by the
    // "Velto-Response" header that answer_ipc_request sets to "error".
    void operator()(const CommandReply::Failure& failure) const {
        response.headers.set("Content-Type", "application/json");
        response.body = to_bytes(to_json_text(failure.value));
    }
};

}  // namespace

void add_cors_headers(SchemeResponse& response) {
    response.headers.set("Access-Control-Allow-Origin", "*");
    // Exposing this header lets page script read the ok or error marker on a cross-origin
    // response.
    response.headers.set("Access-Control-Expose-Headers", "Velto-Response");
}

SchemeResponse answer_ipc_request(const CommandReply& reply) {
    SchemeResponse response;
    response.status = 200;
    response.headers.set("Velto-Response", reply.is_ok() ? "ok" : "error");
    std::visit(ReplyEncoder{response}, reply.body());
    add_cors_headers(response);
    return response;
}

SchemeResponse ipc_error_answer(std::uint16_t status, std::string_view text) {
    SchemeResponse response;
    response.status = status;
    response.headers.set("Content-Type", "text/plain");
    response.body = to_bytes(text);
    add_cors_headers(response);
    return response;
}

SchemeResponse ipc_preflight_answer() {
    SchemeResponse response;
    response.status = 200;
    response.headers.set("Access-Control-Allow-Headers", "*");
    add_cors_headers(response);
    return response;
}

}  // namespace velto
