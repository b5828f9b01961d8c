// What became of a request handed to a plug-in by name.
#pragma once

namespace velto {

enum class DispatchOutcome {
    taken,            // the plug-in's command handler took it and answers it
    unknown_command,  // the plug-in knows no such command
    unknown_plugin,   // no plug-in of that name
};

}  // namespace velto
