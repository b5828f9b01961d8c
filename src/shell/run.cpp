#include "shell/run.hpp"

#include <cstdio>
#include <cstdlib>

#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/shell.hpp"

namespace velto {

namespace {

struct RunOutcome {
    std::unique_ptr<Shell> shell;
    std::expected<int, ShellError> status;
};

RunOutcome run_to_exit(ShellBuilder builder, ShellInputs inputs, platform::Platform& platform) {
    auto shell = std::make_unique<Shell>(std::move(builder), std::move(inputs), platform);
    auto started = shell->start();
    if (!started) {
        return {std::move(shell), std::unexpected(started.error())};
    }
    auto status = shell->run_loop();
    return {std::move(shell), std::move(status)};
}

}  // namespace

std::expected<int, ShellError> run_shell(ShellBuilder builder, ShellInputs inputs,
                                         platform::Platform& platform) {
    // Torn down on the way out, the exit steps done: its async runtime stops first and waits
    // for running tasks, so no task reaches a part that has gone.
    return run_to_exit(std::move(builder), std::move(inputs), platform).status;
}

ShellError run(ShellBuilder&& builder, quillmere::ApplicationContext&& context,
               platform::Platform& platform) {
    auto outcome = run_to_exit(std::move(builder), shell_inputs_from(std::move(context)), platform);
    if (!outcome.status) {
        return outcome.status.error();
    }
    // The exit steps are done. The shell stays until the process ends, so that a task still
    // running (a download without a time-out) ends with it instead of holding the exit.
    std::fflush(nullptr);
    std::_Exit(*outcome.status);
}

}  // namespace velto
