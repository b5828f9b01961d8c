// Native window and web-view work from a command's task: queries post to the main thread and
// wait for the answer, changes post and return. A window that has gone by the time the main
// thread gets to the message is "window not found".
#pragma once

#include <string>
#include <utility>

#include "platform/api/platform.hpp"
#include "shell/window_commands/command_outcome.hpp"
#include "shell/window_commands/command_target.hpp"

namespace velto {

// Asks `read(window)` of the target window on the main thread.
template <class Read>
CommandOutcome query_window(const Invocation& invocation, Read read) {
    auto label = resolve_target_window(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    const ShellHandle shell = invocation.shell;
    auto answer = shell.query_main_thread(
        [shell, label = std::move(*label), read = std::move(read)]() -> CommandOutcome {
            auto* window = shell.native_window(label);
            if (window == nullptr) {
                return std::unexpected(std::string(kWindowNotFound));
            }
            return AnswerValue(read(*window));
        });
    if (!answer) {
        return std::unexpected(runtime_error(answer.error().message));
    }
    return std::move(*answer);
}

// Asks `read(platform)` on the main thread, for a target window that must exist.
template <class Read>
CommandOutcome query_desktop(const Invocation& invocation, Read read) {
    return query_window(invocation, [shell = invocation.shell, read = std::move(read)](
                                        platform::Window&) { return read(shell.platform()); });
}

// Posts `change(window)` for the target window and answers null at once.
template <class Change>
CommandOutcome change_window(const Invocation& invocation, Change change) {
    auto label = resolve_target_window(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    const ShellHandle shell = invocation.shell;
    auto posted = shell.run_on_main_thread(
        [shell, label = std::move(*label), change = std::move(change)]() mutable {
            if (auto* window = shell.native_window(label)) {
                change(*window);
            }
        });
    if (!posted) {
        return std::unexpected(runtime_error(posted.error().message));
    }
    return AnswerValue(nullptr);
}

// Asks `read(webview)` of the target web view on the main thread.
template <class Read>
CommandOutcome query_webview(const Invocation& invocation, Read read) {
    auto label = resolve_target_webview(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    const ShellHandle shell = invocation.shell;
    auto answer = shell.query_main_thread(
        [shell, label = std::move(*label), read = std::move(read)]() -> CommandOutcome {
            auto* webview = shell.native_webview(label);
            if (webview == nullptr) {
                return std::unexpected(std::string(kWebviewNotFound));
            }
            return AnswerValue(read(*webview));
        });
    if (!answer) {
        return std::unexpected(runtime_error(answer.error().message));
    }
    return std::move(*answer);
}

}  // namespace velto
