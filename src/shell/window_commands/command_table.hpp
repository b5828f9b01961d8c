// The commands of the window and web-view groups by name. A name in neither table is unknown
// to its group's handler, and the dispatcher answers "Command {} not found".
#pragma once

#include <map>
#include <string>

#include "shell/window_commands/command_outcome.hpp"

namespace velto {

using CommandTable = std::map<std::string, WindowCommand, std::less<>>;

// Every command of the "core:window" manifest except "set_overlay_icon".
const CommandTable& window_command_table();
// Every command of the "core:webview" manifest except "internal_toggle_devtools".
const CommandTable& webview_command_table();

}  // namespace velto
