// Answers of the "ipc" scheme.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/api/scheme.hpp"
#include "shell/commands/command_reply.hpp"

namespace velto {

// Status 200, "Velto-Response" ok or error, the body by its kind, then the CORS headers.
platform::SchemeResponse answer_ipc_request(const CommandReply& reply);

// A request the handler could not turn into a command: text/plain with the reason.
platform::SchemeResponse ipc_error_answer(std::uint16_t status, std::string_view text);

// The browser's pre-flight for the cross-origin POST.
platform::SchemeResponse ipc_preflight_answer();

// Every answer of the scheme carries these, in place of any same-named header.
void add_cors_headers(platform::SchemeResponse& response);

}  // namespace velto
