// A page request as a plug-in's command handler sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/commands/body_source.hpp"

#include "context/access/command_grant.hpp"
#include "platform/api/http_headers.hpp"
#include "shell/commands/command_responder.hpp"
#include "shell/shell_handle.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

// A JSON body, or the raw bytes of an "application/octet-stream" request.
using CommandBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

using MatchedGrants = std::vector<quillmere::CommandGrant>;

struct Invocation {
    std::string command;  // the name after the bar: "notify" for "plugin:notification|notify"
    CommandBody body;
    platform::HeaderList headers;
    WebviewRef webview;  // the calling web view and its window
    // The grants that let the request through; null when no access check applied to it.
    std::shared_ptr<const MatchedGrants> grants;
    CommandResponder responder;
    ShellHandle shell;
    std::uint64_t document = 0;  // the calling document (ShellHandle::evaluate_in_document)
    BodySource body_source;
};

// True when the handler knows the command and has taken charge of the answer; it may then
// move from the invocation. False leaves the invocation untouched for the dispatcher, which
// answers "Command {} not found".
using CommandHandler = std::function<bool(Invocation&)>;

}  // namespace velto
