/*
 * Formats the shell's error texts and sends a command's outcome to the page as a JSON reply or as
 * an error. It also runs commands as tasks on the async runtime.
 */
#include "shell/window_commands/command_outcome.hpp"

#include <exception>

namespace velto {

std::string runtime_error(std::string_view message) {
    return "runtime error: " + std::string(message);
}

std::string not_in_this_build(std::string_view command) {
    return runtime_error("`" + std::string(command) + "` is not part of this build");
}

CommandOutcome not_in_this_build_command(const Invocation& invocation) {
    return std::unexpected(not_in_this_build(invocation.command));
}

void answer(const Invocation& invocation, const CommandOutcome& outcome) {
    if (outcome) {
        // The value is dumped as text; ordered_json keeps the keys in insertion order.
        invocation.responder.reply(CommandReply::ok_json_text(outcome->dump()));
    } else {
        invocation.responder.error(outcome.error());
    }
}

void run_as_task(Invocation& invocation, WindowCommand command) {
    // The invocation is moved into the task, so the caller must not use it after this call.
    invocation.shell.spawn([command, request = std::move(invocation)] {
        // A poisoned registry stops this command only; the page still gets its answer.
        try {
            answer(request, command(request));
        } catch (const std::exception& error) {
            request.responder.error(error.what());
        }
    });
}

}  // namespace velto
