// Starts the shell on the main thread and runs it until the last window has gone.
#pragma once

#include <expected>

#include "context/application_context.hpp"
#include "platform/api/platform.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_inputs.hpp"

namespace velto {

// Builds the shell, sets the plug-ins up and runs the MainLoop; the exit status once the loop
// and the exit steps are done, or the error that stopped the start. A fatal error in the loop
// is raised again from here after the loop has stopped.
std::expected<int, ShellError> run_shell(ShellBuilder builder, ShellInputs inputs,
                                         platform::Platform& platform);

// What the program's entry calls: comes back only with the error that stopped the start.
// Once the loop has run, the process ends from here with the loop's exit status; a fatal
// error of the loop is raised again from here after it stopped.
ShellError run(ShellBuilder&& builder, quillmere::ApplicationContext&& context,
               platform::Platform& platform);

}  // namespace velto
