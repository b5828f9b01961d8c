// The steps of `main`: the shell's builder with the four plug-ins, the context built on its
// own thread, then the shell run with both.
#pragma once

#include <expected>
#include <functional>

#include "context/application_context.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/shell_error.hpp"

namespace quillmere {

using ContextBuilder = std::function<ApplicationContext()>;
// Runs the shell until it ends: the exit status, or the error that stopped its start.
using ShellRunner =
    std::function<std::expected<int, velto::ShellError>(velto::ShellBuilder, ApplicationContext)>;

// Steps 1 to 5: the builder with updater, shell, opener and notification registered in order.
velto::ShellBuilder assemble_shell_builder();

// Every step of `main`. Ends the process: with the shell's exit status, or with 101 through a
// fatal error when start-up fails.
[[noreturn]] void program_main(const ContextBuilder& build_context, const ShellRunner& run_shell);

}  // namespace quillmere
