// The built-in "event" plug-in: pages listen for native events and emit their own.
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "shell/builtin_plugins/builtin_plugins.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/events/event_listener_registry.hpp"
#include "shell/events/event_script.hpp"
#include "shell/scripts/page_scripts.hpp"

namespace velto {

namespace {

using Outcome = std::expected<nlohmann::json, std::string>;

// This is the error text listen returns when the document changed before registration could run.
constexpr std::string_view kPageGone = "the page that listens has gone";

// Example: "app:ready" and "a/b-c_1" pass, while a space or "." fails.
bool is_event_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

// Event names end up in scripts and registry keys; keep them to a plain alphabet.
std::expected<std::string, std::string> json_to_event_name(const nlohmann::json& value) {
    auto name = json_to_string(value);
    if (!name) {
        return name;
    }
    // An empty name is refused explicitly, since all_of holds on an empty range.
    if (name->empty() || !std::ranges::all_of(*name, is_event_name_char)) {
        return std::unexpected(std::string(
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
    }
    return name;
}

std::expected<EventTarget, std::string> json_to_target(const nlohmann::json& value) {
    // A target needs a string `kind`. `label` may be absent, null or a string, and any other type
    // is an error.
    if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) {
        return std::unexpected(std::string("invalid type: expected an event target object"));
    }
    std::optional<std::string> label;
    if (const auto found = value.find("label"); found != value.end() && !found->is_null()) {
        if (!found->is_string()) {
            return std::unexpected(std::string("invalid type: label must be a string"));
        }
        label = found->get<std::string>();
    }
    const auto kind = value["kind"].get<std::string>();
    // An empty result covers both an unknown kind and a kind that needs a label but got none.
    auto target = parse_event_target_kind(kind, std::move(label));
    if (!target) {
        return std::unexpected("unknown event target `" + kind + "` or missing label");
    }
    return *target;
}

Outcome listen(const Invocation& invocation) {
    auto event = required_argument(invocation, "event", json_to_event_name);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto target = required_argument(invocation, "target", json_to_target);
    if (!target) {
        return std::unexpected(target.error());
    }
    auto handler = required_argument(invocation, "handler", json_to_u32);
    if (!handler) {
        return std::unexpected(handler.error());
    }
    // The page may have gone while this waited for its turn. Registered on the main thread, where
    // documents commit, a listener is only ever entered for the document the view shows, and
    // the next commit takes it away: none outlives its page or reaches the one after it.
    const ShellHandle shell = invocation.shell;
    const std::string& label = invocation.webview.label;
    const std::uint64_t document = invocation.document;
    // In one main-thread call, this checks the document, registers the listener and runs the
    // script that tells the page about it. An empty optional means the document no longer matches.
    auto entered = shell.query_main_thread([&]() -> std::optional<EventId> {
        if (shell.current_document(label) != document) {
            return std::nullopt;
        }
        const auto id =
            shell.listeners().listen(*event, std::move(*target), label, document, *handler);
        shell.evaluate_in_document(label, document, listener_registration(*event, id, *handler));
        return id;
    });
    // An error here comes from the main-thread query itself, not from the page.
    if (!entered) {
        return std::unexpected(entered.error().message);
    }
    if (!*entered) {
        // No page is left to read this; the answer is dropped with the document.
        return std::unexpected(std::string(kPageGone));
    }
    // The answer is the new listener's id.
    return nlohmann::json(**entered);
}

Outcome unlisten(const Invocation& invocation) {
    auto event = required_argument(invocation, "event", json_to_event_name);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto id = required_argument(invocation, "eventId", json_to_u32);
    if (!id) {
        return std::unexpected(id.error());
    }
    // Answers null; no result from unlisten is checked.
    invocation.shell.listeners().unlisten(*event, *id);
    return nlohmann::json();
}

Outcome emit(const Invocation& invocation) {
    auto event = required_argument(invocation, "event", json_to_event_name);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto payload = argument_value(invocation, "payload");
    if (!payload) {
        return std::unexpected(payload.error());
    }
    // An absent payload is sent on as JSON null.
    invocation.shell.emit(*event, payload->value_or(nullptr));
    return nlohmann::json();
}

Outcome emit_to(const Invocation& invocation) {
    // The target is read before the event here, so its error is the one reported when both are
    // bad.
    auto target = required_argument(invocation, "target", json_to_target);
    if (!target) {
        return std::unexpected(target.error());
    }
    auto event = required_argument(invocation, "event", json_to_event_name);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto payload = argument_value(invocation, "payload");
    if (!payload) {
        return std::unexpected(payload.error());
    }
    invocation.shell.emit_to(*target, *event, payload->value_or(nullptr));
    return nlohmann::json();
}

using Command = Outcome (*)(const Invocation&);

// Built once on first use; the transparent std::less<> lets find look up a command without
// building a std::string key.
const std::map<std::string, Command, std::less<>>& commands() {
    static const std::map<std::string, Command, std::less<>> table{
        {"listen", listen}, {"unlisten", unlisten}, {"emit", emit}, {"emit_to", emit_to}};
    return table;
}

// Returns true as soon as the command is known. The answer comes later, from the spawned task
// through the responder: ok with the outcome, or error with its text.
bool handle_event_command(Invocation& invocation) {
    const auto found = commands().find(invocation.command);
    if (found == commands().end()) {
        return false;
    }
    // Every event command runs as a task.
    invocation.shell.spawn([command = found->second, request = std::move(invocation)] {
        auto outcome = command(request);
        if (outcome) {
            request.responder.ok(*outcome);
        } else {
            request.responder.error(outcome.error());
        }
    });
    return true;
}

}  // namespace

// Ships the "event" page script and routes listen, unlisten, emit and emit_to through
// handle_event_command.
PluginInstance init_event_plugin() {
    PluginInstance plugin;
    plugin.name = "event";
    plugin.page_script = builtin_plugin_page_script("event");
    plugin.command_handler = handle_event_command;
    return plugin;
}

}  // namespace velto
