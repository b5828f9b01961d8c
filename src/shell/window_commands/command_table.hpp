// The commands of the window and web-view groups by name. A name in neither table is unknown
// to its group's handler, and the dispatcher answers "Command {} not found".
#pragma once

#include <map>
#include <string>

#include "shell/window_commands/command_outcome.hpp"

namespace velto {

using CommandTable = std::map<std::string, WindowCommand, std::less<>>;

// Adds every other command of the manifest but `absent`, answered as not part of this build:
// the handler knows its group's names even where the desktop has no operation for them.
void add_unbuilt_commands(CommandTable& table, std::string_view manifest, std::string_view absent);

// Every command of the "core:window" manifest except "set_overlay_icon".
const CommandTable& window_command_table();
// Every command of the "core:webview" manifest except "internal_toggle_devtools".
const CommandTable& webview_command_table();

}  // namespace velto
