// The process launcher's commands. "open" and "execute" run as tasks; "spawn", "stdin_write"
// and "kill" are answered at once on the main thread.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/api/system_launcher.hpp"
#include "plugins/launcher/child_table.hpp"
#include "plugins/launcher/launcher_open_scope.hpp"
#include "shell/commands/invocation.hpp"

namespace velto {

using LauncherOutcome = std::expected<nlohmann::json, std::string>;

// "path" opened when the open scope's pattern is found in it, with "with" from the table.
LauncherOutcome launcher_open_command(const Invocation& invocation, const LauncherOpenScope& scope,
                                      platform::SystemLauncher& launcher);
// "execute" and "spawn": no program is allowed on this scope, and no sidecar is configured.
LauncherOutcome launcher_program_command(const Invocation& invocation);
LauncherOutcome launcher_stdin_write_command(const Invocation& invocation, ChildTable& children);
LauncherOutcome launcher_kill_command(const Invocation& invocation, ChildTable& children);

}  // namespace velto
