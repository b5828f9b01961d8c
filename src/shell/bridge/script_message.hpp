// The fallback road: the text a page posts to the "ipc" script message handler.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/bridge/command_request.hpp"
#include "shell/commands/command_responder.hpp"
#include "support/url.hpp"

namespace velto {

// Parses the fallback message; the error is the reason, for the page's console.
std::expected<CommandRequest, std::string> parse_fallback_message(std::string_view text,
                                                                  const Url& top_document_url);

// "console.error(<JSON string of the reason>)".
std::string console_error_script(std::string_view reason);

using ScriptEvaluator = std::function<void(std::string script)>;
using CommandReceiver = std::function<void(CommandRequest, CommandResponder)>;

// `evaluate` runs a script in the posting page, and `answer` the answer script when set (it
// may then hold the answer for a while); `answer` may be called from any thread and must carry
// the script to the main thread. The web-view lookup and the text-only rule sit with the
// caller, which drops the message when either fails.
void handle_script_message(std::string_view text, std::string_view top_document_address,
                           const CommandReceiver& receive, ScriptEvaluator evaluate,
                           ScriptEvaluator answer = nullptr);

}  // namespace velto
