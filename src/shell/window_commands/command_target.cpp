/*
 * Reads the optional "label" argument and turns it into the window or web-view label a command
 * targets. With no label it falls back to the caller's own; a named label is checked against the
 * shell's registries.
 */
#include "shell/window_commands/command_target.hpp"

#include "shell/commands/command_arguments.hpp"

namespace velto {

std::expected<std::optional<std::string>, std::string> read_label_argument(
    const Invocation& invocation) {
    auto label = optional_argument(invocation, "label", json_to_string);
    // An empty string counts as no label, so the caller's own target is used; a wrongly typed
    // label keeps its error.
    if (label && *label && (*label)->empty()) {
        return std::nullopt;
    }
    return label;
}

std::expected<std::string, std::string> resolve_target_window(const Invocation& invocation) {
    auto label = read_label_argument(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    if (!*label) {
        return invocation.webview.window_label;
    }
    // Checked on the calling thread only; the window may still go before the command reaches it on
    // the main thread.
    if (!invocation.shell.has_window(**label)) {
        return std::unexpected(std::string(kWindowNotFound));
    }
    return std::move(**label);
}

std::expected<std::string, std::string> resolve_target_webview(const Invocation& invocation) {
    auto label = read_label_argument(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    if (!*label) {
        return invocation.webview.label;
    }
    if (!invocation.shell.find_webview(**label)) {
        return std::unexpected(std::string(kWebviewNotFound));
    }
    return std::move(**label);
}

}  // namespace velto
