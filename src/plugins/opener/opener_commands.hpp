// The opener's commands. Each runs as a task and answers null once the launcher has started.
#pragma once

#include <expected>
#include <string>

#include "platform/api/system_launcher.hpp"
#include "shell/commands/invocation.hpp"

namespace velto {

using OpenerOutcome = std::expected<void, std::string>;

// "url" opened when the opener scope allows it; "Not allowed to open url {}{}" otherwise.
OpenerOutcome opener_open_url_command(const Invocation& invocation,
                                      platform::SystemLauncher& launcher);
// "path" opened when a path entry of the opener scope allows it.
OpenerOutcome opener_open_path_command(const Invocation& invocation,
                                       platform::SystemLauncher& launcher);
// "paths", each made canonical, shown in the file viewer.
OpenerOutcome opener_reveal_command(const Invocation& invocation,
                                    platform::SystemLauncher& launcher);

}  // namespace velto
