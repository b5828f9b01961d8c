// What a window or web-view command answers: a JSON value (changes and creations answer null)
// or the text of its error. Values keep their keys in the order they were put in, so that
// monitors and web-view references reach the page in their documented key order.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/commands/invocation.hpp"

namespace velto {

using AnswerValue = nlohmann::ordered_json;
using CommandOutcome = std::expected<AnswerValue, std::string>;

// "runtime error: {}", the form of the shell's own failures.
std::string runtime_error(std::string_view message);

// The error of a command that this build's window system cannot carry out.
std::string not_in_this_build(std::string_view command);

using WindowCommand = CommandOutcome (*)(const Invocation&);

// A command the group knows by name but this build's window system cannot carry out.
CommandOutcome not_in_this_build_command(const Invocation& invocation);

// Answers through the invocation's responder.
void answer(const Invocation& invocation, const CommandOutcome& outcome);

// Runs the command as a task on the async runtime and answers from there.
void run_as_task(Invocation& invocation, WindowCommand command);

}  // namespace velto
