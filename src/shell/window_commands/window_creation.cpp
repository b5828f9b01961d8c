/*
 * Two command handlers turn a page's "options" argument into a registered window. Both read the
 * options into WindowSettings, rejecting a key the raw request text repeats, build a
 * WindowRequest, check its label and hand it to the shell. The web-view variant also checks the
 * page-window policy and attaches web-view settings before the label check. Failures come back as
 * error text in the CommandOutcome, and success answers null.
 */
#include "shell/window_commands/window_creation.hpp"

#include "context/read_window_settings.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/shell_error.hpp"
#include "shell/window_commands/argument_forms.hpp"
#include "shell/window_commands/command_target.hpp"
#include "shell/window_commands/page_window_policy.hpp"
#include "shell/window_commands/window_label.hpp"
#include "shell/windows/window_from_settings.hpp"
#include "support/repeated_json_key.hpp"

namespace velto {

namespace {

constexpr std::string_view kOptions = "options";

// Step 1: the options object as a WindowSettings.
std::expected<quillmere::WindowSettings, std::string> read_options(const Invocation& invocation) {
    auto options = required_argument(invocation, kOptions, json_to_object);
    if (!options) {
        return std::unexpected(options.error());
    }
    // The parsed object kept the last of a key given twice; the text still shows both.
    if (const auto& source = invocation.body_source; source.text) {
        // The pointer joins the body's path with "/options", so a body at "/args" gives
        // "/args/options". The duplicate check runs only when the raw text was kept.
        const nlohmann::json::json_pointer at(source.body + "/" + std::string(kOptions));
        if (auto repeated = first_repeated_key(*source.text, at)) {
            return std::unexpected(
                invalid_args(kOptions, invocation.command, "duplicate field `" + *repeated + "`"));
        }
    }
    // A conversion error is reported as an invalid "options" argument of this command.
    auto settings = quillmere::read_window_settings(*options);
    if (!settings) {
        return std::unexpected(invalid_args(kOptions, invocation.command, settings.error()));
    }
    return settings;
}

// Step 2: the window description; a named parent must be registered.
std::expected<WindowRequest, std::string> describe_window(
    const Invocation& invocation, const quillmere::WindowSettings& settings) {
    // The shell checks the parent again under its lock, because the parent can close between this
    // check and the registration.
    if (settings.parent && !invocation.shell.has_window(*settings.parent)) {
        return std::unexpected(std::string(kWindowNotFound));
    }
    // No settings field names an icon, so every page's window gets the default one.
    return WindowRequest{
        .label = settings.label,
        .window = window_from_settings(settings, invocation.shell.default_window_icon()),
        .parent_label = settings.parent,
        .webview = std::nullopt,
    };
}

// The header says the empty label passes, so no length rule applies here.
std::expected<void, std::string> check_label(const std::string& label) {
    if (!is_valid_label(label)) {
        return std::unexpected(runtime_error(kInvalidLabelText));
    }
    return {};
}

// Steps 5 to 10: the registries are checked and filled under their locks, the native window
// is posted to the main thread.
CommandOutcome register_window(const Invocation& invocation, WindowRequest request) {
    auto created = invocation.shell.create_window(std::move(request));
    if (!created) {
        const auto& message = created.error().message;
        // Only the send failure is wrapped as a runtime error. Other shell messages, such as a
        // taken label or a missing parent, are passed on as plain text.
        return std::unexpected(message == kSendFailed ? runtime_error(message) : message);
    }
    return AnswerValue(nullptr);
}

}  // namespace

CommandOutcome webview_create_window_command(const Invocation& invocation) {
    auto settings = read_options(invocation);
    if (!settings) {
        return std::unexpected(settings.error());
    }
    // The policy is applied before the parent lookup, so settings it rejects never reach the
    // shell.
    if (auto allowed = check_page_window_settings(*settings); !allowed) {
        return std::unexpected(invalid_args(kOptions, invocation.command, allowed.error()));
    }
    auto request = describe_window(invocation, *settings);
    if (!request) {
        return std::unexpected(request.error());
    }
    // describe_window leaves the web view empty. Filling it here makes the shell reserve a
    // web-view label equal to the window label.
    request->webview = webview_from_settings(*settings);
    if (auto label = check_label(request->label); !label) {
        return std::unexpected(label.error());
    }
    return register_window(invocation, std::move(*request));
}

// No page-window policy and no web view: the shell reserves only a window label.
CommandOutcome window_create_command(const Invocation& invocation) {
    auto settings = read_options(invocation);
    if (!settings) {
        return std::unexpected(settings.error());
    }
    auto request = describe_window(invocation, *settings);
    if (!request) {
        return std::unexpected(request.error());
    }
    if (auto label = check_label(request->label); !label) {
        return std::unexpected(label.error());
    }
    return register_window(invocation, std::move(*request));
}

}  // namespace velto
