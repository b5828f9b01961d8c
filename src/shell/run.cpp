#include "shell/run.hpp"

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

}  // namespace velto
