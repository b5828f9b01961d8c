// The process launcher (plug-in "shell").
#pragma once

#include "shell/builder/plugin.hpp"

namespace velto {

PluginInstance init_process_launcher();

}  // namespace velto
