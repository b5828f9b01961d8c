#include "shell/loop/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/shell.hpp"

namespace velto {

std::expected<int, ShellError> run_shell(ShellBuilder builder, ShellInputs inputs,
                                         platform::Platform& platform) {
    // The shell is never torn down while the process runs; run leaves it to the process end.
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
    // Plug-ins and the shell state are never torn down: workers may still run.
    std::fflush(nullptr);
    std::_Exit(*status);
}

}  // namespace velto
