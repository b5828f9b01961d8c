// The opener plug-in: links and files opened with the default application.
#pragma once

#include "shell/builder/plugin.hpp"

namespace velto {

PluginInstance build_opener_plugin(bool open_links_on_click);

}  // namespace velto
