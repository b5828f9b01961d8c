// Windows that pages ask for: "create_webview_window" (a window with its web view, same
// label) and "create" (a window that shows no page).
#pragma once

#include "shell/window_commands/command_outcome.hpp"

namespace velto {

CommandOutcome webview_create_window_command(const Invocation& invocation);
CommandOutcome window_create_command(const Invocation& invocation);

}  // namespace velto
