#include "shell/loop/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/shell.hpp"

namespace velto {

std::expected<int, ShellError> run_shell(ShellBuilder builder, ShellInputs inputs,
                                         platform::Platform& platform) {
    // Torn down on the way out, the exit steps done: its async runtime stops first, so no task
    // reaches a part that has gone.
    auto shell = std::make_unique<Shell>(std::move(builder), std::move(inputs), platform);
    if (auto started = shell->start(); !started) {
        return std::unexpected(started.error());
    }
    return shell->run_loop();
}

ShellError run(ShellBuilder&& builder, quillmere::ApplicationContext&& context,
               platform::Platform& platform) {
    auto status = run_shell(std::move(builder), shell_inputs_from(std::move(context)), platform);
    if (!status) {
        return status.error();
    }
    // The shell, its plug-ins and its workers are gone; the platform is left to the process end.
    std::fflush(nullptr);
    std::_Exit(*status);
}

}  // namespace velto
